// The section and bracket feeds (PosTypes 33, 34, 37, 40, 41, 45): sections,
// arming sequences and bracket marks, and what each lets through.
#include <gtest/gtest.h>

#include <string>

#include "engine/FeedCase.h"

namespace {

using namespace std::string_literals;
using namespace feedbytes;

// Code page 437 box frames.
const std::string kTopFrame = "\xC9" + std::string(36, '\xCD') + "\xBB";
// Both frames must match the feed's own frames byte for byte. A line is dropped only when it
// equals one of them, trailing blanks aside, so an indented copy is kept.
const std::string kBottomFrame = "\xC8" + std::string(36, '\xCD') + "\xBC";
// This mark is found anywhere in a line; the opening line, the closing line and everything between
// them are dropped.
const std::string kOpen = "COMPROBANTE DE VENTA";
// Outside a section this mark is ordinary text and is output.
const std::string kClose = "FIRMA DEL CLIENTE";
// ESC c 0 STX arms feed 34 for one line. A line end disarms it, and an empty line outputs nothing.
const std::string kArm = kEsc + "c0" + kStx;

class SectionFeeds : public ::testing::TestWithParam<FeedCase> {};

TEST_P(SectionFeeds, OutputsLines) { ExpectFeedCase(GetParam()); }

// FfEscSkipsToLineEnd: the FF stored before ESC completes the sequence is cut, and z is skipped up
// to the CR, leaving XY.
INSTANTIATE_TEST_SUITE_P(
    IbmSpanish, SectionFeeds,
    ::testing::Values(
        FeedCase{"SectionDropped", 33, {"A\r" + kOpen + "\rB\r" + kClose + "\rC\r"}, {"A", "C"}},
        FeedCase{"MarksFoundInsideLines", 33,
                 {"A\r*** " + kOpen + " 1\r\nB\r--" + kClose + "--\rC\r"}, {"A", "C"}},
        FeedCase{"OpenAndCloseOnOneLine", 33, {kOpen + " " + kClose + "\rC\r"}, {"C"}},
        FeedCase{"CloseOutsideSectionIsText", 33, {kClose + "\r"}, {kClose}},
        FeedCase{"BoxFramesDropped", 33, {kTopFrame + "  \r" + kBottomFrame + "\n"}, {}},
        FeedCase{"IndentedFrameKept", 33, {" " + kTopFrame + "\r"}, {" " + kTopFrame}},
        FeedCase{"FfEscSkipsToLineEnd", 33, {"XY\f" + kEsc + "z\rW\r"}, {"XY", "W"}},
        FeedCase{"EscCaretSkipsToLineEnd", 33, {"AB" + kEsc + "^CD\nE\r"}, {"AB", "E"}},
        // The second sequence completes while skipping and removes nothing.
        FeedCase{"SequenceWhileSkipping", 33, {"X\f" + kEsc + "Y" + kEsc + "^\r"}, {"X"}},
        FeedCase{"CanDropped", 33, {"A\x18" "B\r"}, {"AB"}},
        FeedCase{"ConvertsOnlyWithDosToWindows", 33, {"\xAE\r"}, {"\xEE"}, true}),
    FeedCaseName);

// RearmingCutsTheSequence: while armed, ESC c 0 are stored as text, so the second STX cuts those
// three bytes and X and Y join on one line.
INSTANTIATE_TEST_SUITE_P(
    BeetleMm, SectionFeeds,
    ::testing::Values(
        FeedCase{"ArmedLineOnly", 34, {"A\r" + kArm + "BC\rD\r"}, {"BC"}},
        FeedCase{"EmptyLineDisarms", 34, {kArm + "\rE\r"}, {}},
        FeedCase{"RearmingCutsTheSequence", 34, {kArm + "X" + kArm + "Y\r"}, {"XY"}},
        FeedCase{"LfEndsTheLine", 34, {kArm + "A\nB\n"}, {"A"}},
        FeedCase{"NoOemConversion", 34, {kArm + "\xAE\r"}, {"\xAE"}}),
    FeedCaseName);

// WrapsAt5120: 5120 bytes fill the line and wrap it, so only Z is output. NulEndsTheText: the line
// ends at the stored NUL.
INSTANTIATE_TEST_SUITE_P(
    Crystal, SectionFeeds,
    ::testing::Values(
        FeedCase{"EtxToAckIsOneLine", 37, {"x" + kEtx + "A\r\nB" + kAck + "y"}, {"A\r\nB"}},
        FeedCase{"EmptyBracket", 37, {kEtx + kAck}, {}},
        FeedCase{"EtxRestarts", 37, {kEtx + "A" + kEtx + "B" + kAck}, {"B"}},
        FeedCase{"AckOutsideIgnored", 37, {"A" + kAck + "B\r"}, {}},
        FeedCase{"NulEndsTheText", 37, {kEtx + "A" + kNul + "B" + kAck}, {"A"}},
        // Only EmitLine trims: leading blanks stay, a line of blanks is output.
        FeedCase{"OnlyTrailingBlanksRemoved", 37, {kEtx + "  A  " + kAck + kEtx + "   " + kAck},
                 {"  A", "   "}},
        FeedCase{"WrapsAt5120", 37, {kEtx + std::string(5120, 'a') + "Z" + kAck}, {"Z"}}),
    FeedCaseName);

// EndBeforeStartForgotten: ESC ! before any ESC D sets only the end bit, and ESC D then resets the
// marks, so A is lost and B is output.
INSTANTIATE_TEST_SUITE_P(
    Tec, SectionFeeds,
    ::testing::Values(
        FeedCase{"StartToEnd", 40, {kEsc + "DAB" + kEsc + "!"}, {"AB"}},
        FeedCase{"EndBeforeStartForgotten", 40, {kEsc + "!A" + kEsc + "DB" + kEsc + "!"}, {"B"}},
        FeedCase{"EndWithoutStart", 40, {"A" + kEsc + "!B\r"}, {}},
        FeedCase{"LfDroppedCrKept", 40,
                 {kEsc + "DA\nB" + kEsc + "!" + kEsc + "DA\rB" + kEsc + "!"}, {"AB", "A\rB"}},
        FeedCase{"NulTabDropped", 40, {kEsc + "DA\tB" + kNul + "C" + kEsc + "!"}, {"ABC"}},
        FeedCase{"TrailingBlanksTrimmed", 40, {kEsc + "D A  " + kEsc + "!"}, {" A"}}),
    FeedCaseName);

// Unlike feed 40, feed 41 keeps CR LF inside the bracket, ignores an end mark outside one, and
// outputs nothing for an empty bracket.
INSTANTIATE_TEST_SUITE_P(
    BeetleK, SectionFeeds,
    ::testing::Values(
        FeedCase{"StartToEndIsOneLine", 41, {"A" + kEsc + "!B\r\nC" + kEsc + "d"}, {"B\r\nC"}},
        FeedCase{"NulSohTabDropped", 41, {kEsc + "!A" + kNul + "\x01\tB" + kEsc + "d"}, {"AB"}},
        FeedCase{"EndOutsideIgnored", 41, {kEsc + "dX" + kEsc + "!Y" + kEsc + "d"}, {"Y"}},
        // ESC ! ESC ! d: the end mark completes on the empty line that the
        // second start mark left.
        FeedCase{"EndMarkOnEmptyLine", 41,
                 {kEsc + "!" + kEsc + "!d" + "X" + kEsc + "!Z" + kEsc + "d"}, {"Z"}}),
    FeedCaseName);

// Once armed by P, each NUL ends the line and disarms the feed, so the X after an empty line is
// dropped until the next P arms it again.
INSTANTIATE_TEST_SUITE_P(
    PLumen, SectionFeeds,
    ::testing::Values(
        FeedCase{"PToNul", 45, {"xPAB" + kNul}, {"AB"}},
        FeedCase{"PInsideIsText", 45, {"PP" + kNul}, {"P"}},
        FeedCase{"EmptyLineDisarms", 45, {"P" + kNul + "X" + "PY" + kNul}, {"Y"}},
        FeedCase{"TrimsBothEnds", 45, {"P  A\r B  " + kNul}, {"A\r B"}},
        FeedCase{"ConvertsFromOem", 45, {"P\xAE" + kNul}, {"\xEE"}}),
    FeedCaseName);

// A section left open at the end of a stream is closed by the next Init.
TEST(SectionFeedsInit, ClosesAnOpenSection) {
  CollectingFilter f;
  f.Init();
  const std::string first = "A\r" + kOpen + "\rB\r";
  const std::string second = "C\r";
  f.Feed(33, first);
  // This Init ends the section that first opened, so C is output although no closing mark came.
  f.Init();
  f.Feed(33, second);
  EXPECT_EQ(f.Lines(), (std::vector<std::string>{"A", "C"}));
}

}  // namespace
