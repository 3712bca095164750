/*
 * Checks the seven feeds that cut or clear on escape and control sequences (PosTypes 14 to 19 and
 * 22), first with the cases they share and then one model at a time. Each row goes through
 * ExpectFeedCase, which feeds its streams whole, byte by byte and, when short, split at every
 * position, so a sequence or line left pending between calls must give the same lines each way.
 */
#include <gtest/gtest.h>

#include "engine/FeedCase.h"

namespace {

// The fixture only carries the FeedCase parameter; all checking is in ExpectFeedCase.
class EscapeFilteredFeeds : public ::testing::TestWithParam<FeedCase> {};

TEST_P(EscapeFilteredFeeds, OutputsLines) { ExpectFeedCase(GetParam()); }

// What every one of the seven feeds does alike.
std::vector<FeedCase> CommonCases() {
  std::vector<FeedCase> cases;
  // The seven models below all share these three rows; a model added to this list must pass them
  // too.
  for (int type : {14, 15, 16, 17, 18, 19, 22}) {
    // CR LF counts as one line end, and the empty line from the second LF is not output, so only
    // AB and CD come out.
    cases.push_back({"CrLfOneLine", type, {"AB\r\n\nCD\n"}, {"AB", "CD"}});
    // The 5120 'a' bytes never reach the output, only the Z after them; at 5121 bytes the stream
    // is over the split limit, so only the whole and byte-by-byte feeds run.
    cases.push_back({"WrapsAt5120", type, {std::string(5120, 'a') + "Z\r"}, {"Z"}});
    // A line with no end byte stays pending when the stream ends: CD is never output.
    cases.push_back({"PendingLineNotOutput", type, {"AB\rCD"}, {"AB"}});
  }
  return cases;
}

// Names come out as pt<type>_<name>, for example pt14_CrLfOneLine, so the seven copies of each
// shared row stay distinct.
INSTANTIATE_TEST_SUITE_P(Common, EscapeFilteredFeeds, ::testing::ValuesIn(CommonCases()),
                         FeedCaseName);

// Names repeat across models (BlankLineTrimmedAway for 15 and 18, NulClears for 17 and 19);
// FeedCaseName's type prefix keeps them unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeFilteredFeeds,
    ::testing::Values(
        FeedCase{"EscBangCut", 14, {"AB\x1B!CD\r"}, {"ABCD"}},
        FeedCase{"EscICutNulDropped", 14, {"A\x1Bi\0B\r"_b}, {"AB"}},
        // Untrimmed: a line of blanks reaches the output.
        FeedCase{"BlankLineOutput", 14, {"   \r"}, {"   "}},
        // A sequence split by a line end completes on the next line; the cut
        // stops at the start of that line.
        FeedCase{"CutAcrossLineEnd", 14, {"A\x1B\r!C\r"}, {"A\x1B", "C"}},
        // A partial sequence survives Init.
        FeedCase{"CutAcrossInit", 14, {"AB\x1B", "!CD\r"}, {"CD"}},

        FeedCase{"EscUClears", 15, {"AB\x1Bu" "CD\r"}, {"CD"}},
        FeedCase{"EveryCommandClears", 15, {"A\x1B!B\x1BvC\x1BiD\r"}, {"D"}},
        FeedCase{"BlankLineTrimmedAway", 15, {"   \r"}, {}},

        FeedCase{"EscPCut", 16, {"AB\x1BpCD\r"}, {"ABCD"}},
        FeedCase{"EscBangParenCut", 16, {"\x1B!)TOTAL\r"}, {"TOTAL"}},
        // Only ESC d is cut; the byte after it stays.
        FeedCase{"EscDParameterStays", 16, {"\x1B\x64\x03" "CD\r"}, {"\x03" "CD"}},
        FeedCase{"EveryCommandCut", 16,
                 {"A\x1Dr1B\x1DV1C\x1B!\x01" "D\x1BrE\r"}, {"ABCDE"}},

        FeedCase{"TextAfterLastDle", 17, {"AB\x10" "CD\x10" "EF\r"}, {"EF"}},
        FeedCase{"NothingAfterLastDle", 17, {"AB\x10\r"}, {}},
        FeedCase{"NulClears", 17, {"AB\0CD\r"_b}, {"CD"}},
        FeedCase{"EscapesKept", 17, {"A\x1B!B\r"}, {"A\x1B!B"}},

        FeedCase{"BelEndsLine", 18, {"AB\aCD\r"}, {"AB", "CD"}},
        FeedCase{"WelcomeNotOutput", 18, {"Say Welcome to us\rWELCOME TO\r"}, {"WELCOME TO"}},
        FeedCase{"NulSohDropped", 18, {"A\0B\x01" "C\r"_b}, {"ABC"}},
        FeedCase{"EscEClears", 18, {"AB\x1B" "ECD\x1Bm\x1BrE\r"}, {"E"}},
        FeedCase{"BlankLineTrimmedAway", 18, {"   \a"}, {}},

        FeedCase{"OneLeadingBlankRemoved", 19, {" Total\r  Total\r"}, {"Total", " Total"}},
        FeedCase{"SohClears", 19, {"AB\x01" "CD\r"}, {"CD"}},
        FeedCase{"NulClears", 19, {"AB\0CD\r"_b}, {"CD"}},
        FeedCase{"EscC0Clears", 19, {"AB\x1B" "c0CD\r"}, {"CD"}},
        FeedCase{"EscBangGsBCut", 19, {"A\x1B!B\x1D" "BC\r"}, {"ABC"}},

        FeedCase{"EscBangCut", 22, {"AB\x1B!CD\r"}, {"ABCD"}},
        FeedCase{"SohClears", 22, {"AB\x01" "CD\r"}, {"CD"}},
        FeedCase{"EnqNulDropped", 22, {"A\x05" "B\0C\r"_b}, {"ABC"}},
        FeedCase{"GsBEscRCut", 22, {"A\x1D" "BB\x1BrC\r"}, {"ABC"}}),
    FeedCaseName);

}  // namespace
