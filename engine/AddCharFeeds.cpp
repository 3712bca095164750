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

// PosType 13: each of the first four ':' of a record discards what came
// before it.
constexpr unsigned char kPt13Colon = ':';
constexpr int kPt13MaxColons = 4;

// The bytes PosType 20 drops before they reach the line.
bool IsPt20Dropped(unsigned char c) {
  return c == ctl::kNul || c == ctl::kSoh || c == ctl::kDle || c == ctl::kDc1 ||
         c == ctl::kGs || c == '!';
}

}  // namespace

// PosType 5 drops from CAN to the line end and cuts seven printer commands;
// lines are converted from OEM to ANSI.
void CFilter::FeedPosType5(const unsigned char* data, unsigned int count) {
  static constexpr CommandMatchers::Matcher kCuts[] = {
      &CFilter::m_pt5EscV,      &CFilter::m_pt5EscI,      &CFilter::m_pt5EscBang,
      &CFilter::m_pt5EscPct1,   &CFilter::m_pt5EscDollar, &CFilter::m_pt5EscStar,
      &CFilter::m_pt5Swemq};
  CommandMatchers cuts(*this, kCuts, kPt5CommandStarts);
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == ctl::kNul) continue;
    if (c == ctl::kCan) m_pt5SkipToEol = true;
    if (IsLineEnd(c)) m_pt5SkipToEol = false;
    if (m_pt5SkipToEol) continue;
    if (AddChar(c, true)) continue;
    if (cuts.MustStep(c)) cuts.Step([&](CPatStr& m) { StripMatch(m, c); });
  }
}

// PosType 7 drops NUL, SOH, every ESC and the byte after any ESC; lines are
// converted from OEM to ANSI.
void CFilter::FeedPosType7(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c != ctl::kNul && c != ctl::kEsc && c != ctl::kSoh && m_pt7Previous != ctl::kEsc) {
      AddChar(c, true);
    }
    m_pt7Previous = c;
  }
}

// PosType 13 reads NUL-ended records; the text after the fourth ':' (or the
// last of fewer) is the line, converted from OEM to ANSI.
void CFilter::FeedPosType13(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kPt13Colon && m_pt13ColonCount < kPt13MaxColons) {
      ++m_pt13ColonCount;
      ClearLine();
      continue;
    }
    if (AddCharUntil(c, ctl::kNul, true, false)) m_pt13ColonCount = 0;
  }
}

// PosType 20: a byte appended right after an appended ESC wipes the pending
// line, so printer commands and the text before them on their line go.
void CFilter::FeedPosType20(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (IsPt20Dropped(c)) continue;
    if (AddChar(c, false)) continue;
    if (m_pt20Previous == ctl::kEsc) ClearLine();
    m_pt20Previous = c;
  }
}
