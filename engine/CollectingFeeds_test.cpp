#include <gtest/gtest.h>

#include "engine/FeedCase.h"

namespace {

// '/' ETX LF: PosType 6 starts collecting; ESC d LF stops it.
const std::string kPt6Start = "/\x03\n";
const std::string kPt6Stop = "\x1B\x64\n";

std::string Printable(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

class CollectingFeeds : public ::testing::TestWithParam<FeedCase> {};

TEST_P(CollectingFeeds, OutputsLines) { ExpectFeedCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectingFeeds,
    ::testing::Values(
        FeedCase{"HashIsTextInTextMode", 4, {"AB#C\x03"}, {"AB#C"}},
        // ESC drops up to the record end; after it '#' ends the record.
        FeedCase{"HashEndsRecordAfterEsc", 4, {"AB\x1B!x#CD\x03"}, {"AB", "CD"}},
        FeedCase{"CutTo39Bytes", 4, {Printable(50) + "\x03"}, {Printable(39)}},
        FeedCase{"CrLfOneLine", 4, {"AB\r\n"}, {"AB"}},
        FeedCase{"OemToAnsi", 4, {"\xAE\xAB\n"}, {"\xEE\xEB"}},
        FeedCase{"StoredNulEndsText", 4, {"A\0B\x03"_b}, {"A"}},
        FeedCase{"InitReturnsToTextMode", 4, {"\x1B", "AB\x03"}, {"AB"}},

        FeedCase{"NothingWithoutStart", 6, {"Total\r\n"}, {}},
        // The ESC d of the stop sequence is cut, and its LF ends no line.
        FeedCase{"CollectsBetweenStartAndStop", 6, {kPt6Start + "AB\r\n" + kPt6Stop + "CD\r\n"},
                 {"AB"}},
        FeedCase{"EscBangCut", 6, {kPt6Start + "A\x1B!B\0\r"_b}, {"AB"}},
        // The armed prefix goes to the next line end, collecting or not.
        FeedCase{"ArmedPrefix", 6, {"!#2Total 5\rMore\r"}, {"PD>:Total 5"}},
        // The prefixed text leaves nothing behind in the line buffer.
        FeedCase{"ArmedTwice", 6, {"!#2AB\r!#2XYZ\r"}, {"PD>:AB", "PD>:XYZ"}},
        FeedCase{"BlankLineDisarms", 6, {"!#2   \rX\r"}, {}},
        FeedCase{"BelDisarms", 6, {"!#2AB\aCD\r"}, {}},
        // While collecting, the first bytes of the arming sequence stay in
        // the line.
        FeedCase{"ArmedWhileCollecting", 6, {kPt6Start + "!#2AB\r"}, {"PD>:!#AB"}},
        // A line too long for the prefix keeps what fits with its line end.
        FeedCase{"LongArmedLineFits", 6, {"!#2" + std::string(5117, 'x') + "\r"},
                 {"PD>:" + std::string(5115, 'x')}},
        FeedCase{"InitStopsCollecting", 6, {kPt6Start, "AB\r"}, {}},

        FeedCase{"TextStartsAtDollar", 8, {"xx$AB\n"}, {"AB"}},
        FeedCase{"CyrillicCapitals", 8, {"$\xA1\xB2p\n"}, {"\xC0\xD0\xD0"}},
        FeedCase{"SkipToLf", 8, {"\x1B\x63\x30\x01$AB\n$C\n"}, {"C"}},
        FeedCase{"Byte88Dropped", 8, {"$A\x88" "B\n"}, {"AB"}},
        FeedCase{"CrKeepsStarted", 8, {"$AB\rCD\n"}, {"AB", "CD"}},
        // The cut matchers see translated bytes: register AA is C8.
        FeedCase{"CutsRecodedSequences", 8,
                 {"$A\x1B!!B\x1B!\x01" "C\x1B" "dD\x1B*\x0C\x03\x0C" "0\xAA" "E\n"},
                 {"ABCDE"}},
        FeedCase{"InitClearsStarted", 8, {"$", "AB\n"}, {}},

        FeedCase{"OnlyLineAfterMarker", 11, {"A\r\x04\x04" "B\rC\r"}, {"B"}},
        FeedCase{"EmptyLineDisarms", 11, {"\x04\x04\rX\r"}, {}},
        FeedCase{"MarkerRestartsLine", 11, {"\x04\x04" "AB\x04\x04" "C\r"}, {"C"}},
        FeedCase{"OemToAnsi", 11, {"\x04\x04\xAE\n"}, {"\xEE"}},
        FeedCase{"InitDisarms", 11, {"\x04\x04", "A\r"}, {}}),
    FeedCaseName);

}  // namespace
