// The line feeds with escape cutting (PosTypes 29..32, 35, 39): which bytes
// each drops, which sequences it cuts or lets discard the line, its OEM
// conversion and which lines it keeps.
#include <gtest/gtest.h>

#include <string>

#include "engine/FeedCase.h"

namespace {

using namespace std::string_literals;
using namespace feedbytes;

// 866 'о' is 1251 0xEE; 0xEE read as 866 again is 1251 0xFE.
const std::string kOemO = "\xAE";
// Expected line from the feeds that convert from OEM once: PosTypes 29, 30 and 32.
const std::string kAnsiO = "\xEE";
// Expected only by the PosType 29 case that passes true as its last field, where the byte is
// converted a second time.
const std::string kTwiceO = "\xFE";

// Equal to the first of kPt35RasterLines, so a PosType 35 line holding just these bytes is cleared
// instead of output.
const std::string kRaster3 = "\xFF\xFF\xE0";
// Equal to the second raster entry; ending it with LF instead of CR makes no difference, since
// IsLineEnd takes both.
const std::string kRaster9 = "\xFF\xFF\xE0\x1F\xFF\x8F\xFF\x80\x28";

// Each instantiation below supplies the cases of one PosType family, and FeedCaseName names them.
class EscapeCuttingFeeds : public ::testing::TestWithParam<FeedCase> {};

TEST_P(EscapeCuttingFeeds, OutputsLines) { ExpectFeedCase(GetParam()); }

// PosType 29 cuts each completed sequence off the end of the line. For "A ESC ! B", the '!'
// completes ESC !, and CutLineEnd(2) leaves "A". The CR/LF case shows that an empty line between
// line ends gives no output.
INSTANTIATE_TEST_SUITE_P(
    Sharp, EscapeCuttingFeeds,
    ::testing::Values(
        FeedCase{"EscBangCut", 29, {"A" + kEsc + "!B\r"}, {"AB"}},
        FeedCase{"BangBangCut", 29, {"X!!Y\r"}, {"XY"}},
        FeedCase{"EscRCut", 29, {"A" + kEsc + "rB\r"}, {"AB"}},
        FeedCase{"NulEscCut", 29, {"A" + kNul + kEsc + "B\r"}, {"AB"}},
        FeedCase{"SohDc1Dropped", 29, {"\x01" "A\x11" "B\x01\r"}, {"AB"}},
        FeedCase{"CrAndLfEndLines", 29, {"A  \nB\r\r\n"}, {"A", "B"}},
        FeedCase{"ConvertsFromOem", 29, {kOemO + "\r"}, {kAnsiO}},
        FeedCase{"ConvertsTwiceWithDosToWindows", 29, {kOemO + "\r"}, {kTwiceO}, true}),
    FeedCaseName);

// ".dot" starts with '.' and "X" is one byte, so KeepUnlessFiller drops both lines; " .x" is kept.
INSTANTIATE_TEST_SUITE_P(
    Halvor, EscapeCuttingFeeds,
    ::testing::Values(
        FeedCase{"FillerLinesDropped", 30, {".dot\rX\rAB\r"}, {"AB"}},
        FeedCase{"OnlyTheFirstByteIsTested", 30, {" .x\r"}, {" .x"}},
        FeedCase{"GsV0Cut", 30, {"A" + kGs + "V0B\r"}, {"AB"}},
        FeedCase{"NulAndFfDropped", 30, {"A" + kNul + "\fB\r"}, {"AB"}},
        FeedCase{"ConvertsFromOem", 30, {kOemO + kOemO + "\n"}, {kAnsiO + kAnsiO}}),
    FeedCaseName);

// The skip test comes before every other test, so CR and LF right after ESC count as its two
// arguments and end no line.
INSTANTIATE_TEST_SUITE_P(
    Intec, EscapeCuttingFeeds,
    ::testing::Values(
        FeedCase{"TwoBytesAfterEsc", 31, {"A" + kEsc + "xyB\r"}, {"AB"}},
        FeedCase{"ThreeBytesAfterGs", 31, {"A" + kGs + "xyzB\r"}, {"AB"}},
        FeedCase{"EscRestartsTheCount", 31, {"A" + kEsc + "x" + kEsc + "yzB\r"}, {"AB"}},
        // The skips share one counter: after GS x ESC y z the GS skip is at 2
        // and ends with w.
        FeedCase{"EscServedBeforeGs", 31, {"A" + kGs + "x" + kEsc + "yzwB\r"}, {"AB"}},
        FeedCase{"LineEndsAreSkippedToo", 31, {"A" + kEsc + "\r\nB\r"}, {"AB"}},
        FeedCase{"SohIsABlank", 31, {"A\x01" "B\r"}, {"A B"}},
        FeedCase{"NulDropped", 31, {"A" + kNul + "B\r"}, {"AB"}},
        FeedCase{"FillerLinesDropped", 31, {".dot\rX\r"}, {}},
        FeedCase{"NoOemConversion", 31, {kOemO + kOemO + "\r"}, {kOemO + kOemO}}),
    FeedCaseName);

// The feed's own step handles only NUL, so the line cleared by BEL is AddChar's doing.
INSTANTIATE_TEST_SUITE_P(
    Samsung, EscapeCuttingFeeds,
    ::testing::Values(
        FeedCase{"EscAtCutAndConverted", 32, {"A" + kEsc + "@" + kOemO + "\r"}, {"A" + kAnsiO}},
        FeedCase{"BelClearsNulDropped", 32, {"X\aA" + kNul + "B\r"}, {"AB"}}),
    FeedCaseName);

// The last 'F' of "00FFFF" turns the skip on, and the rest of the line is dropped until CR. With
// "00FF\r", the CR breaks the partial match, so "FF" cannot complete it.
INSTANTIATE_TEST_SUITE_P(
    BeetleBd, EscapeCuttingFeeds,
    ::testing::Values(
        FeedCase{"DiscardMarkDropsTheLine", 35, {"A00FFFFxy\rZ\r"}, {"Z"}},
        FeedCase{"LineEndBreaksDiscardMark", 35, {"00FF\rFF\r"}, {"00FF", "FF"}},
        FeedCase{"RasterLinesDropped", 35, {kRaster3 + "\r" + kRaster9 + "\nZ\r"}, {"Z"}},
        // The raster test compares the untrimmed text.
        FeedCase{"RasterWithBlankKept", 35, {kRaster3 + " \r"}, {kRaster3}},
        FeedCase{"DleDropped", 35, {"A\x10" "B\r"}, {"AB"}},
        FeedCase{"EscapesCut", 35,
                 {"A" + kEsc + "E1B" + kEsc + "E0C" + kEsc + "!D" + kGs + "LE" + kGs + "!F\r"},
                 {"ABCDEF"}},
        FeedCase{"NoOemConversion", 35, {kOemO + "\r"}, {kOemO}}),
    FeedCaseName);

// A completed sequence or SOH clears the pending line, so only later text survives: "xxA1C00yy"
// gives "yy". KeepPt39 drops lines that start with 'R' or end with 0x80.
INSTANTIATE_TEST_SUITE_P(
    Vondrak, EscapeCuttingFeeds,
    ::testing::Values(
        FeedCase{"UnprintedLinesDropped", 39, {"RX\rAB\x80\rAB\r"}, {"AB"}},
        FeedCase{"EscThreePDiscardsTheLine", 39, {"A" + kEsc + "3PB\r"}, {"B"}},
        FeedCase{"A1C00DiscardsTheLine", 39, {"xxA1C00yy\r"}, {"yy"}},
        FeedCase{"OtherSequencesDiscard", 39,
                 {"A" + kEsc + "!!B\rA'PC\rA" + kEsc + "aD\r"}, {"B", "C", "D"}},
        FeedCase{"SohClearsNulDropped", 39, {"A\x01" "B" + kNul + "C\r"}, {"BC"}},
        FeedCase{"NoOemConversion", 39, {kOemO + "\r"}, {kOemO}}),
    FeedCaseName);

}  // namespace
