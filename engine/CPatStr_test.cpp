/*
 * Feeds each input to CPatStr one byte at a time through MatchPositions, then compares the indexes
 * where Step reports a match and the state left at the end. A table of cases checks that a
 * breaking byte is not retried, that matches never overlap, and that NUL and high bytes are
 * ordinary bytes. Further tests cover hex specs, rebuilding mid-match, the unbuilt matcher and
 * Split.
 */
#include "engine/CPatStr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Positions (0-based) of the input bytes at which the matcher reports a match.
std::vector<int> MatchPositions(CPatStr& m, const std::string& input) {
  std::vector<int> hits;
  for (size_t i = 0; i < input.size(); ++i) {
    // Records the index of the byte that completes the pattern, which is the pattern's last byte,
    // not its first.
    if (m.Step(static_cast<unsigned char>(input[i]))) hits.push_back(static_cast<int>(i));
  }
  return hits;
}

struct StepCase {
  std::string pattern;
  std::string input;
  std::vector<int> hits;
  // The count of matched bytes left over; for example, "!!" on "!!!" ends at 1, because the third
  // '!' starts a new partial match.
  int final_state;
};

class CPatStrStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(CPatStrStep, ReportsMatchesAtCompletingByte) {
  const StepCase& t = GetParam();
  CPatStr m;
  m.Init(t.pattern.data(), static_cast<int>(t.pattern.size()));
  EXPECT_EQ(MatchPositions(m, t.input), t.hits);
  EXPECT_EQ(m.State(), t.final_state);
}

// Take "AAB" on "AAAB": the first two A's reach state 2, the third A has no entry and goes back to
// 0, and B then stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CPatStrStep,
    ::testing::Values(
        // The second ESC breaks the partial match and is not retried.
        StepCase{"\x1B\x64", "\x1B\x1B\x64", {}, 0},
        StepCase{"\x1B\x64", "\x1B\x64", {1}, 0},
        StepCase{"AAB", "AAAB", {}, 0},
        StepCase{"AAB", "xAAB", {3}, 0},
        // Matches never share bytes.
        StepCase{"!!", "!!!!", {1, 3}, 0},
        StepCase{"!!", "!!!", {1}, 1},
        // A one-byte pattern matches at every occurrence.
        StepCase{"X", "aXXbX", {1, 2, 4}, 0},
        // NUL is an ordinary pattern byte.
        StepCase{std::string("\x00\x1B", 2), std::string("a\x00\x1B", 3), {2}, 0},
        // High bytes are read unsigned.
        StepCase{"\xFF\x80", "\xFF\x80\xFF", {1}, 1}));

TEST(CPatStr, SetHexAcceptsAnyDelimiterMix) {
  for (const char* spec : {"0x1B,0x45", "0x1B|0x45", "0x1B;0x45", "|0x1B;;,0x45|"}) {
    CPatStr m;
    m.SetHex(spec);
    ASSERT_EQ(m.Length(), 2) << spec;
    // The broken attempt 1B 44 in the middle resets the matcher, so only indexes 1 and 5 match.
    EXPECT_EQ(MatchPositions(m, "\x1B\x45\x1B\x44\x1B\x45"), (std::vector<int>{1, 5})) << spec;
  }
}

TEST(CPatStr, SetHexTokenConversion) {
  const struct { const char* spec; std::string bytes; } cases[] = {
      {"0x1B|0x63|0x30|0x2", "\x1B\x63\x30\x02"},
      {"0x0|0x1b", std::string("\x00\x1B", 2)},
      {"0x1B|zz", std::string("\x1B\x00", 2)},  // no digits gives 0
      {"0x11B", "\x1B"},                         // low 8 bits
      {" 0X1b| 41", "\x1B\x41"},                 // white space, upper-case prefix, no prefix
      {"-1", "\xFF"},                            // sign accepted
      {"0xFFFFFFFFFF", "\xFF"},                  // clamped to the 32-bit range first
  };
  for (const auto& t : cases) {
    CPatStr m;
    m.SetHex(t.spec);
    ASSERT_EQ(m.Length(), static_cast<int>(t.bytes.size())) << t.spec;
    std::vector<int> hits = MatchPositions(m, t.bytes);
    // Only the last expected byte may complete the pattern, so one wrongly converted token leaves
    // no hit.
    EXPECT_EQ(hits, std::vector<int>{static_cast<int>(t.bytes.size()) - 1}) << t.spec;
  }
}

TEST(CPatStr, SetHexWithoutTokensChangesNothing) {
  CPatStr m;
  m.SetHex("0x41|0x42");
  m.Step('A');
  // Neither spec yields a token, so SetHex returns before Init and the state 1 reached on 'A'
  // survives.
  m.SetHex("|;,");
  m.SetHex("");
  EXPECT_EQ(m.Length(), 2);
  EXPECT_EQ(m.State(), 1);
  EXPECT_TRUE(m.Step('B'));
}

TEST(CPatStr, RebuildKeepsPartialMatch) {
  CPatStr m;
  m.Init("\x1B\x21", 2);
  EXPECT_FALSE(m.Step(0x1B));
  m.Init("\x1B\x21", 2);
  EXPECT_EQ(m.State(), 1);
  EXPECT_TRUE(m.Step(0x21));
}

TEST(CPatStr, RebuildWithShorterPatternKeepsInvariant) {
  CPatStr m;
  m.Init("ABC", 3);
  m.Step('A');
  m.Step('B');
  // A 1-byte pattern cannot hold state 2, so Init resets it to 0 and 'X' matches at once.
  m.Init("X", 1);
  EXPECT_GE(m.State(), 0);
  EXPECT_LT(m.State(), m.Length());
  EXPECT_TRUE(m.Step('X'));
}

TEST(CPatStr, UnbuiltMatcherNeverMatches) {
  CPatStr m;
  EXPECT_FALSE(m.Step(0));
  m.Init("", 0);
  EXPECT_FALSE(m.Step(0));
  EXPECT_EQ(m.Length(), 0);
}

TEST(CPatStr, SplitSkipsEmptyRunsAndAppends) {
  std::deque<std::string> tokens{"keep"};
  CPatStr::Split("||a|bc,,d;", tokens, "|,;");
  EXPECT_EQ(tokens, (std::deque<std::string>{"keep", "a", "bc", "d"}));
  // Text made only of delimiters appends nothing, and the tokens already held stay.
  CPatStr::Split("|,;", tokens, "|,;");
  EXPECT_EQ(tokens.size(), 4u);
}

}  // namespace
