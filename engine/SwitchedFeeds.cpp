// The switched and ETX-ended feeds. Each outputs text only while a switch
// is in the right position, and each stores its bytes in m_line itself:
//
//   21 Wincor Nixdorf BEETLE(Spanish): a line from ESC E SOH to its end,
//      with the Spanish amount rewrite.
//   24 Smartfuel: everything from ESC or FF to the end of its line dropped.
//   25 IBM-2, 26 Siemens-2: a record opened by a code text and closed by
//      ETX, in the OEM code page.
//   27 HRK_printer: lines only while ESC p has not switched printing off,
//      in the OEM code page.
#include <string>

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"

using namespace ctl;

namespace {

// The PosType 26 register separates its fields with FS; they read as blanks.
constexpr unsigned char kFs = 0x1C;

// The PosType 21 register ends collection at either of these bytes.
constexpr unsigned char kStopC8 = 0xC8;
constexpr unsigned char kStopC9 = 0xC9;
// The PosType 21 register's currency sign, printed as "Eur".
constexpr char kCurrencySign = '\xD5';
constexpr char kEuro[] = "Eur";
// PosType 21 amount lines that start with this are indented.
constexpr char kPesetas[] = "PTAS:";
constexpr size_t kPesetasIndent = 18;

// Indents a "PTAS:" line by 18 blanks and writes the first currency sign as
// "Eur". A sign at the very end would be followed by a blank that EmitLine
// trims again, so none is added.
std::string RewriteSpanishAmounts(std::string s) {
  if (s.starts_with(kPesetas)) s.insert(0, kPesetasIndent, ' ');
  const std::string::size_type sign = s.find(kCurrencySign);
  if (sign != std::string::npos) s.replace(sign, 1, kEuro);
  return s;
}

// Every sequence of the PosType 21 and 27 feeds starts with ESC.
constexpr ByteSet kEscStarts = {kEsc};

// PosType 21 runs, while its matchers are at rest: collecting, every byte
// but a stop byte or a line end is appended; not collecting, bytes are only
// written at the line's end, so a run needs to write its last byte alone.
constexpr RunBytes kPt21Collecting{
    ByteSet::AllBut({kStopC8, kStopC9, kCr, kLf}).Without(kEscStarts), {}};
constexpr ByteSet kPt21Idle = ByteSet::AllBut({}).Without(kEscStarts);

// PosType 24 runs: collecting, all but ESC, FF and the line ends is
// appended; not collecting, everything up to a line end is dropped.
constexpr RunBytes kPt24Collecting{ByteSet::AllBut({kEsc, kFf, kCr, kLf}), {}};
constexpr ByteSet kPt24Dropping = ByteSet::AllBut({kCr, kLf});

// The PosType 25 codes all start with '2'; runs while they are at rest:
// NUL dropped, ETX appended unless it ends an armed record.
constexpr ByteSet kPt25Starts = {'2'};
constexpr RunBytes kPt25Unarmed{ByteSet::AllBut({kNul}).Without(kPt25Starts), {kNul}};
constexpr RunBytes kPt25Armed{ByteSet::AllBut({kNul, kEtx}).Without(kPt25Starts), {kNul}};

// The PosType 26 codes "21" and "30"; runs while they are at rest, with FS
// appended as a blank.
constexpr ByteSet kPt26Starts = {'2', '3'};
constexpr RunBytes kPt26Unarmed{ByteSet::AllBut({kNul}).Without(kPt26Starts), {kNul}};
constexpr RunBytes kPt26Armed{ByteSet::AllBut({kNul, kEtx}).Without(kPt26Starts), {kNul}};
constexpr unsigned char Pt26Byte(unsigned char c) { return c == kFs ? kBlank : c; }
struct Pt26Map {
  unsigned char operator()(unsigned char c) const { return Pt26Byte(c); }
};

// PosType 27 runs while its switches are at rest: printing, all but the
// line ends is appended; suppressed, everything is (the text piles up).
constexpr RunBytes kPt27Printing{ByteSet::AllBut({kCr, kLf}).Without(kEscStarts), {}};
constexpr RunBytes kPt27Suppressed{ByteSet::AllBut({}).Without(kEscStarts), {}};

}  // namespace

void CFilter::EndEtxRecordStep(unsigned char c, bool codeMatched) {
  if (codeMatched) {
    ClearLine();
    m_etxArmed = true;
    return;
  }
  if (c == kEtx && m_etxArmed) {
    EndOwnLine(m_lineLength, true, nullptr);
    m_etxArmed = false;
    return;
  }
  ++m_lineLength;
}

MatcherGroup CFilter::Pt21Matchers() {
  return MatcherGroup(kEscStarts, &m_pt21Start, &m_pt21EscE0, &m_pt21EscT);
}

MatcherGroup CFilter::Pt25Codes() {
  return MatcherGroup(kPt25Starts, &m_pt25Codes[0], &m_pt25Codes[1], &m_pt25Codes[2],
                      &m_pt25Codes[3], &m_pt25Codes[4], &m_pt25Codes[5], &m_pt25Codes[6],
                      &m_pt25Codes[7], &m_pt25Codes[8]);
}

MatcherGroup CFilter::Pt26Codes() {
  return MatcherGroup(kPt26Starts, &m_pt26Code21, &m_pt26Code30);
}

MatcherGroup CFilter::Pt27Switches() {
  return MatcherGroup(kEscStarts, &m_pt27EscBangParen, &m_pt27EscBang0, &m_pt27EscP, &m_pt27EscV,
                      &m_pt27Esc3Hash);
}

void CFilter::FeedPosType21(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    // While not collecting, bytes are written at the line's end without
    // extending it.
    StoreByte(c);
    if (m_pt21Collecting != 0 && !IsLineEnd(c)) ++m_lineLength;
    if (StripMatch(m_pt21Start, c)) {
      m_pt21Collecting = 1;
      return;
    }
    if (c == kStopC8 || c == kStopC9) {
      m_pt21Collecting = 0;
      return;
    }
    if (m_pt21Collecting == 0) return;
    if (IsLineEnd(c)) {
      m_line[m_lineLength] = '\0';
      if (m_lineLength != 0) EmitLine(RewriteSpanishAmounts(LineText()));
      ClearLine();
      m_pt21Collecting = 0;
      return;
    }
    StripMatch(m_pt21EscE0, c);
    StripMatch(m_pt21EscT, c);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt21Matchers().AtRest()) return i;
    if (m_pt21Collecting != 0) return AppendRun(kPt21Collecting, data, i, count);
    // Not collecting, each byte only overwrites the one before it.
    const unsigned int end = SkipRun(kPt21Idle, data, i, count);
    if (end != i) StoreByte(data[end - 1]);
    return end;
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType24(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kEsc || c == kFf) {
      m_pt24Collecting = false;
      return;
    }
    if (IsLineEnd(c)) m_pt24Collecting = true;
    if (!m_pt24Collecting) return;
    StoreUntilEol(c, false, nullptr);
  };
  const auto run = [=, this](unsigned int i) {
    return m_pt24Collecting ? AppendRun(kPt24Collecting, data, i, count)
                            : SkipRun(kPt24Dropping, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType25(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kNul) return;
    StoreByte(c);
    // The codes are stepped in order up to the first that completes.
    EndEtxRecordStep(c, Pt25Codes().FirstMatch(c) != nullptr);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt25Codes().AtRest()) return i;
    return AppendRun(m_etxArmed ? kPt25Armed : kPt25Unarmed, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType26(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = Pt26Byte(data[i]);
    if (c == kNul) return;
    StoreByte(c);
    // The matchers see the byte only when three bytes or more precede it
    // and the one two places back is not a blank.
    const bool codeMatched =
        m_lineLength > 2 && m_line[m_lineLength - 2] != kBlank &&
        (StripMatch(m_pt26Code21, c) || StripMatch(m_pt26Code30, c));
    EndEtxRecordStep(c, codeMatched);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt26Codes().AtRest()) return i;
    return AppendRun(m_etxArmed ? kPt26Armed : kPt26Unarmed, data, i, count, kLineSize, Pt26Map());
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType27(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    StoreByte(c);
    if (const CPatStr* hit = Pt27Switches().FirstMatch(c)) {
      m_pt27Suppress = hit == &m_pt27EscP;
      ClearLine();
      return;
    }
    if (IsLineEnd(c) && !m_pt27Suppress) {
      EndOwnLine(m_lineLength, true, nullptr);
      return;
    }
    ++m_lineLength;
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt27Switches().AtRest()) return i;
    return AppendRun(m_pt27Suppress ? kPt27Suppressed : kPt27Printing, data, i, count);
  };
  FeedSteps(count, step, run);
}
