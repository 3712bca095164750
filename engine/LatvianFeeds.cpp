// The feeds of the two registers that print Latvian text: PosType 2 "Latvian
// mode" and PosType 3 "Wincor Latvian". Both store their lines themselves
// and recode the registers' own letter codes, so their lines are
// Windows-1257 text.
#include <algorithm>

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"
#include "engine/LatvianLetterTable.h"
#include "engine/WincorLatvianTable.h"

namespace {

using ctl::IsLineEnd;

// Every sequence of both feeds starts with ESC.
constexpr ByteSet kEscStarts = {ctl::kEsc};

// PosType 2 runs, while the matchers are at rest: collecting, text but the
// line ends is appended and NUL dropped; not collecting, only an ESC does
// anything.
constexpr RunBytes kPt2Collecting{
    ByteSet::AllBut({ctl::kNul, ctl::kCr, ctl::kLf}).Without(kEscStarts), {ctl::kNul}};
constexpr ByteSet kPt2Idle = ByteSet::AllBut({ctl::kEsc});

// PosType 3 keeps blanks, line ends and the bytes above this one.
constexpr unsigned char kPt3LastDropped = 0x85;

constexpr ByteSet Pt3Kept() {
  ByteSet kept = {ctl::kBlank};
  for (int c = kPt3LastDropped + 1; c < 256; ++c) kept = kept.With(static_cast<unsigned char>(c));
  return kept;
}
// PosType 3 run while collecting: the kept bytes but the line ends are
// appended (recoded), every other byte but ESC dropped.
// Latvian text mixes kept letters with dropped ASCII ones.
constexpr RunBytes kPt3Collecting{
    Pt3Kept(), ByteSet::AllBut({ctl::kCr, ctl::kLf}).Without(Pt3Kept()).Without(kEscStarts), {},
    RunBytes::Mixing::kOften};
constexpr ByteSet kPt3Idle = ByteSet::AllBut({ctl::kEsc});

// Built on first use, after the letter table's own start-up.
const ByteTable& Pt3Recoding() {
  static const ByteTable table = TableOf(MapWincorLatvianByte);
  return table;
}

}  // namespace

MatcherGroup CFilter::Pt2Matchers() {
  return MatcherGroup(kEscStarts, &m_pt2UserOn, &m_pt2UserOff, &m_pt2EscD1, &m_pt2EscD4, &m_pt2EscM,
                      &m_pt2Start);
}

MatcherGroup CFilter::Pt3Matchers() { return MatcherGroup(kEscStarts, &m_pt3Off, &m_pt3On); }

// PosType 2 collects a line from ESC c 0 STX to the next LF, or to ESC d 1,
// ESC d 4 or ESC m, which are cut. The letters between ESC % 1 and ESC % 0
// come from the register's own character set and are recoded at the
// ESC % 0. Every byte steps all six matchers, collected or not.
void CFilter::FeedPosType2(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c != 0 && m_pt2Collecting != 0) StoreOwnByte(c, IsLineEnd(c), false);
    if (m_pt2UserOn.Step(c)) {
      // The next stored byte overwrites the cut sequence; no NUL needed.
      m_lineLength = std::max(m_lineLength - m_pt2UserOn.Length(), 0);
      m_pt2MapStart = m_lineLength;
    }
    if (m_pt2UserOff.Step(c) && m_pt2Collecting != 0) {
      // The sequence's last byte, NUL, was never stored.
      CutLineEnd(m_pt2UserOff.Length() - 1);
      m_pt2MapEnd = m_lineLength;
      for (int pos = m_pt2MapStart; pos < m_pt2MapEnd; ++pos) MapLatvianLetter(m_line[pos]);
    }
    if (StripMatch(m_pt2EscD1, c)) m_pt2Collecting = 0;
    if (StripMatch(m_pt2EscD4, c)) m_pt2Collecting = 0;
    if (StripMatch(m_pt2EscM, c)) m_pt2Collecting = 0;
    if (m_pt2Start.Step(c)) {
      m_pt2Collecting = 1;
      m_lineLength = 0;
    }
    if (c == ctl::kLf) m_pt2Collecting = 0;
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt2Matchers().AtRest()) return i;
    return m_pt2Collecting != 0 ? AppendRun(kPt2Collecting, data, i, count)
                                : SkipRun(kPt2Idle, data, i, count);
  };
  FeedSteps(count, step, run);
}

// PosType 3 collects between ESC = 1 and ESC = 2 (on at the start). The
// register sends its text with the high bit set; plain ASCII bytes are
// dropped, the rest is recoded to Windows-1257.
void CFilter::FeedPosType3(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (m_pt3Off.Step(c)) m_pt3Collecting = 0;
    if (m_pt3On.Step(c)) m_pt3Collecting = 1;
    if (c == 0 || m_pt3Collecting != 1) return;
    if (c != ctl::kBlank && !IsLineEnd(c) && c <= kPt3LastDropped) return;
    StoreOwnByte(static_cast<unsigned char>(MapWincorLatvianByte(c)), IsLineEnd(c), false);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt3Matchers().AtRest()) return i;
    return m_pt3Collecting == 1
               ? AppendRun(kPt3Collecting, data, i, count, kLineSize, TableMap{Pt3Recoding()})
               : SkipRun(kPt3Idle, data, i, count);
  };
  FeedSteps(count, step, run);
}
