#include "engine/CommandMatchers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/CollectingFilter.h"
#include "engine/ControlBytes.h"

namespace {

class MatcherFilter : public CollectingFilter {
 public:
  using Matcher = CommandMatchers::Matcher;
  // The matchers that the feeds step through CommandMatchers, with the
  // bytes the feeds say start them.
  struct Group {
    std::vector<Matcher> matchers;
    std::string starts;
  };
  static std::vector<Group> Groups() {
    const std::string escGs = {static_cast<char>(ctl::kEsc), static_cast<char>(ctl::kGs)};
    return {
        {{&MatcherFilter::m_pt5EscV, &MatcherFilter::m_pt5EscI, &MatcherFilter::m_pt5EscBang,
          &MatcherFilter::m_pt5EscPct1, &MatcherFilter::m_pt5EscDollar, &MatcherFilter::m_pt5EscStar,
          &MatcherFilter::m_pt5Swemq},
         "\x1B@"},
        {{&MatcherFilter::m_pt14EscBang, &MatcherFilter::m_pt14EscI, &MatcherFilter::m_pt15EscBang,
          &MatcherFilter::m_pt15EscU, &MatcherFilter::m_pt15EscV, &MatcherFilter::m_pt15EscI,
          &MatcherFilter::m_pt16EscBangParen, &MatcherFilter::m_pt16EscBang1, &MatcherFilter::m_pt16GsR1,
          &MatcherFilter::m_pt16EscP, &MatcherFilter::m_pt16EscR, &MatcherFilter::m_pt16EscD,
          &MatcherFilter::m_pt16GsV1, &MatcherFilter::m_pt18EscV, &MatcherFilter::m_pt18EscBang,
          &MatcherFilter::m_pt18EscE, &MatcherFilter::m_pt18EscM, &MatcherFilter::m_pt18EscR,
          &MatcherFilter::m_pt19EscC0, &MatcherFilter::m_pt19EscBang, &MatcherFilter::m_pt19GsB,
          &MatcherFilter::m_pt22EscBang, &MatcherFilter::m_pt22GsB, &MatcherFilter::m_pt22EscR},
         escGs},
    };
  }
};

// Skipping a byte is sound only if no matcher can leave state 0 on a byte
// outside its group's start bytes.
TEST(CommandMatchers, StartBytesCoverEveryMatcher) {
  for (const auto& group : MatcherFilter::Groups()) {
    for (size_t i = 0; i < group.matchers.size(); ++i) {
      for (int c = 0; c < 256; ++c) {
        if (group.starts.find(static_cast<char>(c)) != std::string::npos) continue;
        MatcherFilter f;
        f.Init();
        CPatStr& m = f.*group.matchers[i];
        EXPECT_FALSE(m.Step(static_cast<unsigned char>(c)));
        EXPECT_EQ(m.State(), 0) << "matcher " << i << " byte " << c;
      }
    }
  }
}

TEST(CommandMatchers, StepsOnlyStartsWhileAtRest) {
  MatcherFilter f;
  f.Init();
  // The ESC ! matcher of PosType 14 alone.
  const std::vector<CommandMatchers::Matcher> one = {MatcherFilter::Groups()[1].matchers[0]};
  static constexpr ByteSet kStarts = {ctl::kEsc};
  CommandMatchers group(f, one, kStarts);
  EXPECT_FALSE(group.MustStep('A'));
  EXPECT_TRUE(group.MustStep(ctl::kEsc));
  group.Step([](CPatStr& m) { m.Step(ctl::kEsc); });
  // A partial match is pending: every byte must be seen, also by a group
  // made anew at the next call.
  EXPECT_TRUE(group.MustStep('A'));
  EXPECT_TRUE(CommandMatchers(f, one, kStarts).MustStep('A'));
  group.Step([](CPatStr& m) { m.Step('A'); });
  EXPECT_FALSE(group.MustStep('A'));
}

// Skipping bytes must never change a result: random streams rich in the
// commands' bytes give the same lines, the same pending line and the same
// matcher states with skipping as with stepping every matcher on every byte.
// The model changes between calls, as a host may change it.
class DifferentialFilter : public MatcherFilter {
 public:
  using CFilter::LineText;
  using CFilter::m_lineLength;
};

struct FedState {
  std::vector<CollectingFilter::Output> outputs;
  std::string pending;
  int length;
  std::vector<int> states;

  bool operator==(const FedState&) const = default;
};

FedState FeedRandom(unsigned seed, bool everyByte) {
  static constexpr int kModels[] = {5, 14, 15, 16, 17, 18, 19, 22};
  // Every byte of every command, the bytes the feeds drop, clear or end
  // lines with, and some text.
  static const std::string kAlphabet =
      std::string("\x1B\x1D!iv%\x01$\x8F*@SWEMQu)r1pdVmc0B\x18\r\n\a\x10\x05 Ax") + '\0';
  std::mt19937 rng(seed);
  DifferentialFilter f;
  f.Init();
  CommandMatchers::StepEveryByte(everyByte);
  std::string chunk;
  for (int call = 0; call < 400; ++call) {
    chunk.clear();
    for (size_t n = 1 + rng() % 12; n > 0; --n) {
      chunk += rng() % 8 == 0 ? static_cast<char>(rng()) : kAlphabet[rng() % kAlphabet.size()];
    }
    f.Feed(static_cast<PosType>(kModels[rng() % std::size(kModels)]), chunk);
  }
  CommandMatchers::StepEveryByte(false);
  FedState state{f.outputs(), f.LineText(), f.m_lineLength, {}};
  for (const auto& group : MatcherFilter::Groups()) {
    for (auto m : group.matchers) state.states.push_back((f.*m).State());
  }
  return state;
}

TEST(CommandMatchers, SkippingNeverChangesAResult) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    const FedState plain = FeedRandom(seed, true);
    ASSERT_FALSE(plain.outputs.empty()) << "seed " << seed;
    ASSERT_TRUE(FeedRandom(seed, false) == plain) << "seed " << seed;
  }
}

}  // namespace
