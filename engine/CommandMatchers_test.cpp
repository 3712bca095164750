// The feeds' shortcuts over common bytes: the matcher groups they pass over
// bytes with, and their runs.
#include "engine/CommandMatchers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/CollectingFilter.h"
#include "engine/ControlBytes.h"

namespace {

class GroupFilter : public CollectingFilter {
 public:
  using Group = MatcherGroup (CFilter::*)();
  struct NamedGroup {
    const char* name;
    Group make;
  };
  // Every matcher group a feed makes: the very lists the feeds step and
  // skip by.
  static std::vector<NamedGroup> Groups() {
    return {
        {"Pt2Matchers", &GroupFilter::Pt2Matchers},   {"Pt3Matchers", &GroupFilter::Pt3Matchers},
        {"Pt5Cuts", &GroupFilter::Pt5Cuts},           {"Pt6Matchers", &GroupFilter::Pt6Matchers},
        {"Pt8Matchers", &GroupFilter::Pt8Matchers},   {"Pt11Matchers", &GroupFilter::Pt11Matchers},
        {"Pt12Matchers", &GroupFilter::Pt12Matchers}, {"Pt14Cuts", &GroupFilter::Pt14Cuts},
        {"Pt15Clearing", &GroupFilter::Pt15Clearing}, {"Pt16Cuts", &GroupFilter::Pt16Cuts},
        {"Pt18Clearing", &GroupFilter::Pt18Clearing}, {"Pt19Clearing", &GroupFilter::Pt19Clearing},
        {"Pt19Cuts", &GroupFilter::Pt19Cuts},         {"Pt21Matchers", &GroupFilter::Pt21Matchers},
        {"Pt22Cuts", &GroupFilter::Pt22Cuts},         {"Pt25Codes", &GroupFilter::Pt25Codes},
        {"Pt26Codes", &GroupFilter::Pt26Codes},       {"Pt27Switches", &GroupFilter::Pt27Switches},
        {"Pt29Cuts", &GroupFilter::Pt29Cuts},         {"Pt30Cuts", &GroupFilter::Pt30Cuts},
        {"Pt32Cuts", &GroupFilter::Pt32Cuts},         {"Pt33Matchers", &GroupFilter::Pt33Matchers},
        {"Pt34Matchers", &GroupFilter::Pt34Matchers}, {"Pt35Matchers", &GroupFilter::Pt35Matchers},
        {"Pt39Matchers", &GroupFilter::Pt39Matchers}, {"Pt40Matchers", &GroupFilter::Pt40Matchers},
        {"Pt41Matchers", &GroupFilter::Pt41Matchers},
    };
  }
  MatcherGroup Make(Group make) { return (this->*make)(); }

  using CFilter::LineText;
  using CFilter::Pt14Cuts;
  using CFilter::m_lineLength;
};

// Passing over a byte is sound only if no matcher of the group can leave
// state 0 on a byte outside the group's start bytes, with the patterns Init
// gives them.
TEST(MatcherGroups, StartBytesCoverEveryMatcher) {
  for (const auto& [name, make] : GroupFilter::Groups()) {
    GroupFilter f;
    f.Init();
    const MatcherGroup group = f.Make(make);
    ASSERT_FALSE(group.matchers().empty()) << name;
    for (size_t i = 0; i < group.matchers().size(); ++i) {
      CPatStr& m = *group.matchers()[i];
      ASSERT_EQ(m.State(), 0) << name;
      for (int c = 0; c < 256; ++c) {
        if (group.starts().Has(static_cast<unsigned char>(c))) continue;
        const bool completed = m.Step(static_cast<unsigned char>(c));
        ASSERT_TRUE(!completed && m.State() == 0)
            << name << " matcher " << i << " leaves state 0 on byte " << c;
      }
    }
  }
}

TEST(CommandMatchers, StepsOnlyStartsWhileAtRest) {
  GroupFilter f;
  f.Init();
  const MatcherGroup group = f.Make(&GroupFilter::Pt14Cuts);  // ESC !, ESC i
  CommandMatchers matchers(group);
  EXPECT_TRUE(matchers.AtRest());
  EXPECT_FALSE(matchers.MustStep('A'));
  EXPECT_TRUE(matchers.MustStep(ctl::kEsc));
  matchers.Step([](CPatStr& m) { m.Step(ctl::kEsc); });
  // A partial match is pending: every byte must be seen, also by a group
  // made anew at the next call.
  EXPECT_FALSE(matchers.AtRest());
  EXPECT_TRUE(matchers.MustStep('A'));
  EXPECT_TRUE(CommandMatchers(group).MustStep('A'));
  matchers.Step([](CPatStr& m) { m.Step('A'); });
  EXPECT_FALSE(matchers.MustStep('A'));
}

// The shortcuts must never change a result: random streams rich in every
// feed's sequences and special bytes give the same lines and blocks, the
// same pending line and the same matcher states with the shortcuts as with
// every byte taken through the feeds' per-byte steps (reference stepping).
// The model changes between calls, as a host may change it, so a line is
// often begun by one feed and finished by another.
struct FedState {
  std::vector<CollectingFilter::Output> outputs;
  std::string pending;
  int length = 0;
  std::vector<int> states;
  bool consistent = true;

  bool operator==(const FedState&) const = default;
};

// Byte sequences the feeds act on; the streams are made of them, of their
// beginnings, of single special bytes and of text.
const std::vector<std::string>& Sequences() {
  static const std::vector<std::string> sequences = {
      "\x1B!", "\x1B!(", std::string("\x1B!\0", 3), "\x1B!)", "\x1B!\x01", "\x1B!!",
      "\x1Bi", "\x1Bv", "\x1Bu", "\x1Bp", "\x1Br", "\x1B" "d", "\x1B" "E", "\x1Bm",
      "\x1B%\x01", std::string("\x1B%\0", 3), "\x1B$\x8F", "\x1B*", "\x1B@", "\x1B" "3#",
      "\x1B" "c0\x02", "\x1B" "c0\x01", "\x1B" "c0", "\x1B" "d\x01", "\x1B" "d\x04", "\x1B" "d\n",
      "\x1B=\x01", "\x1B=\x02", std::string("\x1B" "E\0", 3), "\x1B" "E\x01", "\x1B" "E1",
      "\x1B" "E0", "\x1Bt\x13", "\x1B" "D", "\x1B^", "\x1B" "3P", "\x1B" "a", "\x1B\x1B",
      "\x1Dr1", "\x1DV1", "\x1DV0", "\x1D" "B", "\x1DL", "\x1D!", "\x0C\x1B", "'P", "A1C00",
      "00FFFF", "@SWEMQ", "!#2", "/\x03\n", "\x04\x04", "!!", std::string("\0\x1B", 2),
      "\x1B*\x0C\x03\x0C" "0\xC8", "20600001039", "20600001037", "20600003040", "20600001011",
      "20600001038", "20600002005", "20600002037", "20600001040", "2060000303800825", "21",
      "30", "\r\n", "\xFF\xFF\xE0", "\xFF\xFF\xE0\x1F\xFF\x8F\xFF\x80(", "PTAS:", "1234567$",
      "=", "COMPROBANTE DE VENTA", "FIRMA DEL CLIENTE",
  };
  return sequences;
}

// Single bytes that feeds drop, clear with, end lines or switch at.
constexpr char kSpecialBytes[] =
    "\x00\x01\x02\x03\x04\x05\x06\x07\t\n\x0B\x0C\r\x10\x11\x18\x1B\x1C\x1D !#$%:=P0123"
    "\x86\x88\x94\x9D\xA0\xA1\xA5\xC8\xC9\xD5";
const std::string kSpecials(kSpecialBytes, sizeof(kSpecialBytes) - 1);

// Mostly a few pieces; now and then a long call, and a line long enough
// to wrap, so runs also meet the end of the line buffer.
std::string RandomChunk(std::mt19937& rng) {
  std::string chunk;
  const size_t pieces = rng() % 16 == 0 ? 200 + rng() % 800 : 1 + rng() % 6;
  for (size_t n = pieces; n > 0; --n) {
    switch (rng() % (rng() % 400 == 0 ? 6 : 5)) {
      case 0: {
        const std::string& s = Sequences()[rng() % Sequences().size()];
        chunk += rng() % 4 == 0 ? s.substr(0, 1 + rng() % s.size()) : s;
        break;
      }
      case 1:
        chunk += kSpecials[rng() % kSpecials.size()];
        break;
      case 2:
        chunk += static_cast<char>(rng());
        break;
      case 5:
        chunk += std::string(CFilter::kLineSize - 100 + rng() % 200, 'w');
        break;
      default:
        chunk += std::string(1 + rng() % 12, "Ab c;de\xE0\xAE"[rng() % 10]);
        break;
    }
  }
  return chunk;
}

FedState FeedRandom(unsigned seed, bool reference) {
  std::mt19937 rng(seed);
  GroupFilter f;
  f.Init();
  CFilter::UseReferenceStepping(reference);
  FedState state;
  // A model for a while, then another.
  PosType type = 0;
  for (int call = 0; call < 600; ++call) {
    if (call % 40 == 0) type = static_cast<PosType>(rng() % CFilter::kPosTypeCount);
    f.Feed(type, RandomChunk(rng));
    state.consistent = state.consistent && f.BufferConsistent();
  }
  CFilter::UseReferenceStepping(false);
  state.outputs = f.outputs();
  state.pending = f.LineText();
  state.length = f.m_lineLength;
  for (const auto& named : GroupFilter::Groups()) {
    const MatcherGroup group = f.Make(named.make);
    for (CPatStr* m : group.matchers()) state.states.push_back(m->State());
  }
  return state;
}

TEST(FeedShortcuts, NeverChangeAResult) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const FedState reference = FeedRandom(seed, true);
    ASSERT_FALSE(reference.outputs.empty()) << "seed " << seed;
    const FedState fast = FeedRandom(seed, false);
    ASSERT_TRUE(fast.consistent) << "seed " << seed;
    ASSERT_TRUE(fast == reference) << "seed " << seed;
  }
}

}  // namespace
