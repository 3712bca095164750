// The feeds with other line ends (PosTypes 42..44): VT ends, 38-character
// cuts and 80-byte pieces.
#include <gtest/gtest.h>

#include <string>

#include "engine/FeedCase.h"

namespace {

using namespace feedbytes;

// Covers PosTypes 42 to 44; each row goes through ExpectFeedCase in whole, byte-by-byte and split
// feeds.
class OtherLineEndFeeds : public ::testing::TestWithParam<FeedCase> {};

TEST_P(OtherLineEndFeeds, OutputsLines) { ExpectFeedCase(GetParam()); }

// PosType 42 ends a line only at VT and keeps CR and LF as text; an empty line between two VTs is
// not output. A NUL ends the text, so bytes after it are lost. Lines of 19 bytes after trimming
// are dropped: 19 's' plus two blanks is dropped, while 18 and 20 bytes pass. OEM conversion turns
// 0xAE into 0xEE, and m_dosToWindows converts once more, giving 0xFE.
INSTANTIATE_TEST_SUITE_P(
    Trevano, OtherLineEndFeeds,
    ::testing::Values(
        FeedCase{"VtEndsLines", 42, {"ABC\vDE\v\v"}, {"ABC", "DE"}},
        FeedCase{"CrLfAreText", 42, {"A\r\nB\v"}, {"A\r\nB"}},
        FeedCase{"FfDropped", 42, {"AB\fC\v"}, {"ABC"}},
        FeedCase{"NulEndsTheText", 42, {"A" + kNul + "B\v"}, {"A"}},
        // Status lines of exactly 19 bytes (after trimming) are dropped.
        FeedCase{"StatusLinesDropped", 42,
                 {std::string(19, 's') + "\v" + std::string(19, 's') + "  \v" +
                     std::string(18, 'a') + "\v" + std::string(20, 'b') + "\v"},
                 {std::string(18, 'a'), std::string(20, 'b')}},
        FeedCase{"ConvertsFromOem", 42, {"\xAE\v"}, {"\xEE"}},
        FeedCase{"ConvertsTwiceWithDosToWindows", 42, {"\xAE\v"}, {"\xFE"}, true},
        FeedCase{"WrapsAt5120", 42, {std::string(5120, 'a') + "Z\v"}, {"Z"}}),
    FeedCaseName);

// PosType 43 ends a line at CR or when a 39th byte arrives, so exactly 38 bytes with nothing after
// them stay pending. A piece of 38 blanks is trimmed away. LF is kept as text, a NUL cuts the rest
// of its line, and there is no OEM conversion.
INSTANTIATE_TEST_SUITE_P(
    IbmAcmp, OtherLineEndFeeds,
    ::testing::Values(
        FeedCase{"CutAfter38", 43, {std::string(38, 'A') + "B\r"}, {std::string(38, 'A'), "B"}},
        FeedCase{"CutRepeatedly", 43, {std::string(38, 'A') + std::string(38, 'B') + "C\r"},
                 {std::string(38, 'A'), std::string(38, 'B'), "C"}},
        FeedCase{"ThirtyEightIsNotCutWithoutANextByte", 43, {std::string(38, 'A')}, {}},
        FeedCase{"BytesReplaced", 43, {"\xA5\xD5X\r"}, {"\xF1 X"}},
        FeedCase{"BlankPieceNotOutput", 43, {std::string(38, ' ') + "X\r"}, {"X"}},
        FeedCase{"LfAndNulStored", 43, {"A\nB\r" "C" + kNul + "D\r"}, {"A\nB", "C"}},
        FeedCase{"NoOemConversion", 43, {"\xAE\r"}, {"\xAE"}}),
    FeedCaseName);

// PosType 44 outputs each piece of 80 stored bytes; NUL is not stored, so 79 'A', NUL and B make
// one piece, and the ten C bytes stay pending. Trailing blanks are removed, yet a piece made only
// of blanks is still output.
INSTANTIATE_TEST_SUITE_P(
    DebugPos, OtherLineEndFeeds,
    ::testing::Values(
        FeedCase{"PiecesOf80", 44, {std::string(79, 'A') + kNul + "B" + std::string(10, 'C')},
                 {std::string(79, 'A') + "B"}},
        FeedCase{"LineEndsAreText", 44, {"AB\r\n" + std::string(76, 'x') + std::string(80, 'y')},
                 {"AB\r\n" + std::string(76, 'x'), std::string(80, 'y')}},
        FeedCase{"TrailingBlanksRemoved", 44, {std::string(78, 'A') + "  "},
                 {std::string(78, 'A')}},
        // EmitLine keeps a piece made only of blanks.
        FeedCase{"BlankPieceOutput", 44, {std::string(80, ' ')}, {std::string(80, ' ')}}),
    FeedCaseName);

}  // namespace
