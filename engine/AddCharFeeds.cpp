// The feeds that leave line assembly to AddChar and AddCharUntil and only
// decide what reaches them: PosType 5 "SuperMAG", 7 "FIT", 13 "IBM" and 20
// "SHARP UP-700".
#include "engine/CFilter.h"
#include "engine/CommandMatchers.h"
#include "engine/ControlBytes.h"

namespace {

using ctl::IsLineEnd;

// The PosType 5 matchers start with ESC, or '@' for "@SWEMQ".
constexpr ByteSet kPt5CommandStarts = {ctl::kEsc, '@'};
// PosType 5 runs: text that starts no command, NUL dropped; and while
// skipping to the line end, everything up to it dropped.
constexpr RunBytes kPt5Text{CFilter::kAddCharText.Without(kPt5CommandStarts).Without({ctl::kCan}),
                            {ctl::kNul}};
constexpr ByteSet kPt5Skipped = ByteSet::AllBut({ctl::kCr, ctl::kLf});

// PosType 7 run while the previous byte was not ESC: text but ESC and SOH,
// NUL dropped.
constexpr RunBytes kPt7Text{CFilter::kAddCharText.Without({ctl::kEsc, ctl::kSoh}), {ctl::kNul}};

// PosType 13: each of the first four ':' of a record discards what came
// before it.
constexpr unsigned char kPt13Colon = ':';
constexpr int kPt13MaxColons = 4;
// PosType 13 runs: AddCharUntil stores everything but the NUL terminator;
// ':' goes byte by byte while it still counts.
constexpr RunBytes kPt13Text{ByteSet::AllBut({ctl::kNul, kPt13Colon}), {}};
constexpr RunBytes kPt13AfterColons{ByteSet::AllBut({ctl::kNul}), {}};
constexpr ByteSet kNulOnly = {ctl::kNul};

// The bytes PosType 20 drops before they reach the line.
constexpr ByteSet kPt20Dropped = {ctl::kNul, ctl::kSoh, ctl::kDle, ctl::kDc1, ctl::kGs, '!'};
// PosType 20 run while the last appended byte was not ESC.
constexpr RunBytes kPt20Text{CFilter::kAddCharText.Without(kPt20Dropped).Without({ctl::kEsc}),
                             kPt20Dropped};

}  // namespace

MatcherGroup CFilter::Pt5Cuts() {
  return MatcherGroup(kPt5CommandStarts, &m_pt5EscV, &m_pt5EscI, &m_pt5EscBang, &m_pt5EscPct1,
                      &m_pt5EscDollar, &m_pt5EscStar, &m_pt5Swemq);
}

// PosType 5 drops from CAN to the line end and cuts seven printer commands;
// lines are converted from OEM to ANSI.
void CFilter::FeedPosType5(const unsigned char* data, unsigned int count) {
  const MatcherGroup group = Pt5Cuts();
  CommandMatchers cuts(group);
  const auto step = [=, this, &cuts](unsigned int i) {
    const unsigned char c = data[i];
    if (c == ctl::kNul) return;
    if (c == ctl::kCan) m_pt5SkipToEol = true;
    if (IsLineEnd(c)) m_pt5SkipToEol = false;
    if (m_pt5SkipToEol) return;
    if (AddChar(c, true)) return;
    if (cuts.MustStep(c)) cuts.Step([&](CPatStr& m) { StripMatch(m, c); });
  };
  const auto run = [=, this, &cuts](unsigned int i) {
    if (m_pt5SkipToEol) return SkipRun(kPt5Skipped, data, i, count);
    return cuts.AtRest() ? AppendRun(kPt5Text, data, i, count) : i;
  };
  FeedSteps(count, step, run);
}

// PosType 7 drops NUL, SOH, every ESC and the byte after any ESC; lines are
// converted from OEM to ANSI.
void CFilter::FeedPosType7(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c != ctl::kNul && c != ctl::kEsc && c != ctl::kSoh && m_pt7Previous != ctl::kEsc) {
      AddChar(c, true);
    }
    m_pt7Previous = c;
  };
  const auto run = [=, this](unsigned int i) {
    if (m_pt7Previous == ctl::kEsc) return i;
    const unsigned int end = AppendRun(kPt7Text, data, i, count);
    if (end != i) m_pt7Previous = data[end - 1];
    return end;
  };
  FeedSteps(count, step, run);
}

// PosType 13 reads NUL-ended records; the text after the fourth ':' (or the
// last of fewer) is the line, converted from OEM to ANSI.
void CFilter::FeedPosType13(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int& i) {
    const unsigned char c = data[i];
    if (c == kPt13Colon && m_pt13ColonCount < kPt13MaxColons) {
      ++m_pt13ColonCount;
      ClearLine();
      return;
    }
    if (AddCharUntil(c, ctl::kNul, true, false)) {
      m_pt13ColonCount = 0;
      // More NULs would end empty records: nothing to do.
      i = SkipRun(kNulOnly, data, i + 1, count) - 1;
    }
  };
  const auto run = [=, this](unsigned int i) {
    return AppendRun(m_pt13ColonCount < kPt13MaxColons ? kPt13Text : kPt13AfterColons, data, i,
                     count);
  };
  FeedSteps(count, step, run);
}

// PosType 20: a byte appended right after an appended ESC wipes the pending
// line, so printer commands and the text before them on their line go.
void CFilter::FeedPosType20(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (kPt20Dropped.Has(c)) return;
    if (AddChar(c, false)) return;
    if (m_pt20Previous == ctl::kEsc) ClearLine();
    m_pt20Previous = c;
  };
  const auto run = [=, this](unsigned int i) {
    if (m_pt20Previous == ctl::kEsc) return i;
    const unsigned int end = AppendRun(kPt20Text, data, i, count);
    // The last byte the run appended is the one to remember.
    for (unsigned int j = end; j > i; --j) {
      if (!kPt20Dropped.Has(data[j - 1])) {
        m_pt20Previous = data[j - 1];
        break;
      }
    }
    return end;
  };
  FeedSteps(count, step, run);
}
