/*
 * Parameterized tests that feed byte chunks to the PosType 5, 7, 13 and 20 feeds and compare the
 * lines they output. Each FeedCase holds a name, the PosType, the chunks in feed order and the
 * expected lines, and ExpectFeedCase runs the check.
 */
#include <gtest/gtest.h>

#include "engine/FeedCase.h"

namespace {

// Empty fixture, needed only so TEST_P can take FeedCase parameters.
class AddCharFeeds : public ::testing::TestWithParam<FeedCase> {};

TEST_P(AddCharFeeds, OutputsLines) { ExpectFeedCase(GetParam()); }

// FeedCaseName names each instance. In FourColonsCut, each of the first four ':' clears the line,
// the fifth is kept as text, and NUL ends the record, giving "e:f". In ByteAfterEscClears, C
// follows the appended ESC and wipes "AB\x1BC", leaving "D".
INSTANTIATE_TEST_SUITE_P(
    Cases, AddCharFeeds,
    ::testing::Values(
        FeedCase{"CanSkipsToLineEnd", 5, {"AB\x18" "CD\r"}, {"AB"}},
        FeedCase{"SkipEndsAtLf", 5, {"A\x18\x1B!\nB\r"}, {"A", "B"}},
        // Only ESC ! is cut; its parameter byte stays.
        FeedCase{"EscBangCut", 5, {"X\x1B!\x08Y\r"}, {"X\x08Y"}},
        FeedCase{"SwemqCut", 5, {"Total@SWEMQ 5\r"}, {"Total 5"}},
        FeedCase{"EveryCommandCut", 5,
                 {"A\x1Bv" "B\x1Bi" "C\x1B%\x01" "D\x1B$\x8F" "E\x1B*F\r"}, {"ABCDEF"}},
        FeedCase{"NulDroppedOemToAnsi", 5, {"\xAE\0\xAB\r"_b}, {"\xEE\xEB"}},
        FeedCase{"InitEndsSkip", 5, {"\x18", "A\r"}, {"A"}},

        FeedCase{"ByteAfterEscDropped", 7, {"\x1B\x1BXY\r"}, {"Y"}},
        FeedCase{"NulAndSohDropped", 7, {"A\x01" "B\0C\r"_b}, {"ABC"}},
        // The line end right after an ESC is dropped too.
        FeedCase{"EscSwallowsLineEnd", 7, {"A\x1B\rB\r"}, {"AB"}},
        FeedCase{"OemToAnsi", 7, {"\xAE\r"}, {"\xEE"}},
        FeedCase{"InitForgetsEsc", 7, {"\x1B", "A\r"}, {"A"}},

        FeedCase{"FourColonsCut", 13, {"a:b:c:d:e:f\0"_b}, {"e:f"}},
        FeedCase{"NulResetsColonCount", 13, {"a:b:c:d:e\0p:q\0\0"_b}, {"e", "q"}},
        FeedCase{"CrLfAreText", 13, {"A\r\nB\0"_b}, {"A\r\nB"}},
        FeedCase{"LeadingBlanksKept", 13, {"  \xAE \0"_b}, {"  \xEE"}},
        FeedCase{"InitResetsColonCount", 13, {"a:b:c:d:", "x:y\0"_b}, {"y"}},

        FeedCase{"ByteAfterEscClears", 20, {"AB\x1B" "CD\r"}, {"D"}},
        FeedCase{"BangDroppedParameterClears", 20, {"\x1B!\x08TOTAL\r"}, {"TOTAL"}},
        // The line end keeps the remembered ESC for the next line.
        FeedCase{"EscBeforeLineEnd", 20, {"X\x1B\rAB\r"}, {"X\x1B", "B"}},
        FeedCase{"DroppedBytes", 20, {"A\0\x01\x10\x11\x1D!B\r"_b}, {"AB"}},
        FeedCase{"BelClearsNoConversion", 20, {"AB\a\xAE\r"}, {"\xAE"}},
        FeedCase{"InitForgetsEsc", 20, {"A\x1B", "BC\r"}, {"BC"}}),
    FeedCaseName);

}  // namespace
