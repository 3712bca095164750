// The switched and ETX-ended feeds (21, 24..27) on small streams.
#include <gtest/gtest.h>

#include <string>

#include "engine/FeedCase.h"

namespace {

using namespace std::string_literals;

// Parameterised over FeedCase values; each case gives a name, the PosType number, the streams fed
// in turn, and the lines the feed must output.
class SwitchedFeeds : public ::testing::TestWithParam<FeedCase> {};

// ExpectFeedCase does the feeding and the comparing, so this one test runs once for each case of
// every suite below.
TEST_P(SwitchedFeeds, OutputsLines) { ExpectFeedCase(GetParam()); }

// ESC E SOH, which starts collection in the PosType 21 feed.
const std::string kOn = "\x1B\x45\x01";

// Literals are split ("1\xD5" "2\xD5") so that a hex escape cannot swallow the digit after it.
// Collection runs only from ESC E SOH to the line end or a stop byte. Text after 0xC8 is therefore
// never output, and each line needs its own start. Only the first currency sign becomes "Eur", so
// "1\xD5" "2\xD5" gives "1Eur2\xD5".
INSTANTIATE_TEST_SUITE_P(
    BeetleSpanish, SwitchedFeeds,
    ::testing::Values(
        FeedCase{"PesetasIndented", 21, {kOn + "PTAS: 100\r"}, {std::string(18, ' ') + "PTAS: 100"}},
        FeedCase{"PesetasAloneIndented", 21, {kOn + "PTAS:\r"}, {std::string(18, ' ') + "PTAS:"}},
        FeedCase{"PesetasOnlyAtStart", 21, {kOn + "x PTAS:\r"}, {"x PTAS:"}},
        FeedCase{"CurrencyAtEnd", 21, {kOn + "12,00\xD5\r"}, {"12,00Eur"}},
        FeedCase{"CurrencyInside", 21, {kOn + "5\xD5 x\r"}, {"5Eur x"}},
        FeedCase{"OnlyFirstCurrency", 21, {kOn + "1\xD5" "2\xD5\r"}, {"1Eur2\xD5"}},
        FeedCase{"EscENulCut", 21, {kOn + "AB\x1B\x45\x00"s + "CD\r"}, {"ABCD"}},
        FeedCase{"EscTCut", 21, {kOn + "A\x1Bt\x13" "B\r"}, {"AB"}},
        FeedCase{"LineWithoutStartDropped", 21, {"plain line\r\n"}, {}},
        FeedCase{"TextBeforeStartDropped", 21, {"before" + kOn + "after\r"}, {"after"}},
        FeedCase{"LfEndsCollection", 21, {kOn + "A\nB\r"}, {"A"}},
        FeedCase{"StopByteEndsCollection", 21, {kOn + "AB\xC8" "CD\r"}, {}},
        FeedCase{"StoppedTextCutByNextStart", 21, {kOn + "AB\xC8" "CD\r" + kOn + "EF\r"}, {"EF"}},
        FeedCase{"StopAsFirstByte", 21, {kOn + "\xC9xyz\r" + kOn + "AB\r"}, {"AB"}},
        FeedCase{"EachLineNeedsItsStart", 21, {kOn + "A\r\nB\r\n" + kOn + "C\r\n"}, {"A", "C"}}),
    FeedCaseName);

// ESC or FF switches output off until the next CR or LF. A line left empty or blank after trimming
// outputs nothing. The s suffix keeps the embedded NUL, after which the line ends at "A".
INSTANTIATE_TEST_SUITE_P(
    Smartfuel, SwitchedFeeds,
    ::testing::Values(
        FeedCase{"EscDropsRestOfLine", 24, {"AB\x1B!\x08" "CD\r"}, {"AB"}},
        FeedCase{"FormFeedDropsRestOfLine", 24, {"AB\x0C" "CD\nEF\r"}, {"AB", "EF"}},
        FeedCase{"LineEndSwitchesBackOn", 24, {"\x1B" "x\r\nnext\r\n"}, {"next"}},
        FeedCase{"TrailingBlanksTrimmed", 24, {"  X  \r\n   \r\n"}, {"  X"}},
        FeedCase{"NulEndsText", 24, {"A\0B\r"s}, {"A"}}),
    FeedCaseName);

// A record is the text between a code (digits starting "2060000") and the ETX after it. An ETX
// with no code before it is stored as text and cleared when a code matches. CR LF inside a record
// stay, trailing blanks go, and 0xAE comes out as 0xEE.
INSTANTIATE_TEST_SUITE_P(
    Ibm2, SwitchedFeeds,
    ::testing::Values(
        FeedCase{"CodeOpensEtxCloses", 25, {"junk20600001039AB\x03"}, {"AB"}},
        FeedCase{"EtxWithoutCodeIsText", 25, {"AB\x03" "CD\r\n"}, {}},
        FeedCase{"UnarmedEtxStoredThenCleared", 25, {"AB\x03" "20600001039CD\x03"}, {"CD"}},
        FeedCase{"EveryCode", 25,
                 {"20600001039a\x03" "20600001037b\x03" "20600003040c\x03" "20600001011d\x03"
                 "20600001038e\x03" "20600002005f\x03" "20600002037g\x03" "20600001040h\x03"
                 "2060000303800825i\x03"},
                 {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
        // The 9 completes the first code; the second, not stepped with it,
        // completes at the 7 and clears the line again.
        FeedCase{"LaterCodeNotSteppedAfterMatch", 25, {"206000010397XY\x03"}, {"XY"}},
        FeedCase{"SecondCodeClearsAgain", 25, {"20600001039AB20600001037CD\x03"}, {"CD"}},
        FeedCase{"LineEndsInsideRecord", 25, {"20600001039A\r\nB  \x03"}, {"A\r\nB"}},
        FeedCase{"NulDropped", 25, {"20600001039A\0B\x03"s}, {"AB"}},
        FeedCase{"OemConverted", 25, {"20600001039\xAE\x03"}, {"\xEE"}},
        FeedCase{"EtxDisarms", 25, {"20600001039A\x03" "B\x03"}, {"A"}}),
    FeedCaseName);

// A "21" or "30" code counts only when at least three bytes precede it and the byte two back is
// not a blank. So "ABC21" opens a record, but "AB21" and "AB 21" do not. FS reads as a blank,
// turning "A\x1CB" into "A B".
INSTANTIATE_TEST_SUITE_P(
    Siemens2, SwitchedFeeds,
    ::testing::Values(
        FeedCase{"CodeOpensEtxCloses", 26, {"ABC21DEF\x03"}, {"DEF"}},
        FeedCase{"Code30", 26, {"ABC30DEF\x03"}, {"DEF"}},
        FeedCase{"BlankBeforeCodeHidesIt", 26, {"AB 21DEF\x03"}, {}},
        FeedCase{"TooEarlyInLine", 26, {"AB21DEF\x03"}, {}},
        FeedCase{"FsIsBlank", 26, {"XYZ30A\x1C" "B\x03"}, {"A B"}},
        FeedCase{"BlankRecordNotOutput", 26, {"ABC30   \x03" "ABC21Z\x03"}, {"Z"}},
        FeedCase{"NulDropped", 26, {"ABC21A\0B\x03"s}, {"AB"}},
        FeedCase{"OemConverted", 26, {"ABC21\xAE\x03"}, {"\xEE"}}),
    FeedCaseName);

// Printing is on from the start. ESC p switches it off, so its text piles up unemitted. ESC v, ESC
// ! (, ESC ! NUL and ESC 3 # each switch it back on. Every switch clears the line, so "AB" before
// ESC v is lost.
INSTANTIATE_TEST_SUITE_P(
    HrkPrinter, SwitchedFeeds,
    ::testing::Values(
        FeedCase{"PrintsFromStart", 27, {"A\r\nB\n"}, {"A", "B"}},
        FeedCase{"EscPSuppressesEscVResumes", 27, {"\x1Bp" "AB\r\n\x1Bv" "CD\r"}, {"CD"}},
        FeedCase{"EscBangParenResumes", 27, {"\x1Bp" "x\r\x1B!(" "AB\r"}, {"AB"}},
        FeedCase{"EscBangNulResumes", 27, {"\x1Bp" "x\r\x1B!\0"s + "AB\r"}, {"AB"}},
        FeedCase{"Esc3HashResumes", 27, {"\x1Bp" "x\r\x1B" "3#AB\r"}, {"AB"}},
        FeedCase{"SwitchClearsLine", 27, {"AB\x1Bv" "CD\r"}, {"CD"}},
        FeedCase{"OemConvertedAndTrimmed", 27, {"  \xAE  \r"}, {"  \xEE"}}),
    FeedCaseName);

// Init puts each switch back to its starting position: the first stream
// leaves it thrown, the second is read as from a fresh start.
INSTANTIATE_TEST_SUITE_P(
    InitResets, SwitchedFeeds,
    ::testing::Values(FeedCase{"Collection21Off", 21, {kOn + "A", "B\r"}, {}},
                      FeedCase{"Collection24On", 24, {"\x1B", "AB\r"}, {"AB"}},
                      FeedCase{"Etx25Disarmed", 25, {"20600001039", "AB\x03"}, {}},
                      FeedCase{"Etx26Disarmed", 26, {"ABC21", "AB\x03"}, {}},
                      FeedCase{"Printing27On", 27, {"\x1Bp", "AB\r"}, {"AB"}}),
    FeedCaseName);

}  // namespace
