// The section and bracket feeds: IBM Spanish (33), Wincor Nixdorf BEETLE MM
// Spanish (34), Crystal UKM v3.2.3 (37), TEC-1595 (40), Wincor Nixdorf
// BEETLE K (41) and P-Lumen (45). Their text counts only inside a receipt
// section, after an arming sequence or between an opening and a closing
// mark; that state lives in the feeds' own members, so it spans calls.
#include <algorithm>
#include <string>
#include <string_view>

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"

using namespace ctl;

namespace {

// The PosType 33 register prints the customer's sales slip between these
// marks; the whole section is dropped.
constexpr char kPt33SectionOpen[] = "COMPROBANTE DE VENTA";
constexpr char kPt33SectionClose[] = "FIRMA DEL CLIENTE";

// The top and bottom box frames of the PosType 33 register, code page 437
// box-drawing characters: a corner, 36 double lines, a corner.
constexpr int kPt33FrameInner = 36;
const std::string& Pt33TopFrame() {
  static const std::string frame = "\xC9" + std::string(kPt33FrameInner, '\xCD') + "\xBB";
  return frame;
}
const std::string& Pt33BottomFrame() {
  static const std::string frame = "\xC8" + std::string(kPt33FrameInner, '\xCD') + "\xBC";
  return frame;
}

// Bits of CFilter::m_pt40Marks.
constexpr int kPt40StartSeen = 1;
constexpr int kPt40EndSeen = 2;

constexpr unsigned char kPt45Opening = 'P';

// PosType 33: FF ESC and ESC ^ drop the rest of the line; CAN is dropped.
// Runs while both are at rest: text is appended; while skipping to the
// line end, everything up to it is dropped.
constexpr ByteSet kPt33Starts = {kFf, kEsc};
constexpr RunBytes kPt33Text{ByteSet::AllBut({kCr, kLf, kCan}).Without(kPt33Starts), {kCan}};
constexpr ByteSet kPt33Skipping = ByteSet::AllBut({kCr, kLf}).Without(kPt33Starts);

// PosType 34: ESC c 0 STX arms; armed, text is appended up to the line end;
// unarmed, everything but an ESC is dropped.
constexpr ByteSet kEscStarts = {kEsc};
constexpr RunBytes kPt34Armed{ByteSet::AllBut({kCr, kLf}).Without(kEscStarts), {}};
constexpr ByteSet kPt34Unarmed = ByteSet::AllBut({}).Without(kEscStarts);

// PosType 37: between ETX and ACK everything is appended; outside dropped.
constexpr RunBytes kPt37Collecting{ByteSet::AllBut({kEtx, kAck}), {}};
constexpr ByteSet kPt37Outside = ByteSet::AllBut({kEtx, kAck});

// PosType 40: ESC D and ESC ! bracket the line; NUL, TAB and LF dropped.
constexpr ByteSet kPt40Dropped = {kNul, kTab, kLf};
constexpr RunBytes kPt40Text{ByteSet::AllBut({}).Without(kEscStarts).Without(kPt40Dropped),
                             kPt40Dropped};

// PosType 41: ESC ! and ESC d bracket the line; NUL, SOH and TAB dropped.
constexpr ByteSet kPt41Dropped = {kNul, kSoh, kTab};
constexpr RunBytes kPt41Collecting{
    ByteSet::AllBut({}).Without(kEscStarts).Without(kPt41Dropped), kPt41Dropped};
constexpr ByteSet kPt41Outside = ByteSet::AllBut({}).Without(kEscStarts);

// PosType 45: a 'P' arms; armed, everything but the NUL that ends the line
// is appended; unarmed, everything but a 'P' is dropped.
constexpr RunBytes kPt45Armed{ByteSet::AllBut({kNul}), {}};
constexpr ByteSet kPt45Unarmed = ByteSet::AllBut({kPt45Opening});

}  // namespace

MatcherGroup CFilter::Pt33Matchers() {
  return MatcherGroup(kPt33Starts, &m_pt33Skip[0], &m_pt33Skip[1]);
}

MatcherGroup CFilter::Pt34Matchers() { return MatcherGroup(kEscStarts, &m_pt34Arm); }

MatcherGroup CFilter::Pt40Matchers() { return MatcherGroup(kEscStarts, &m_pt40Start, &m_pt40End); }

MatcherGroup CFilter::Pt41Matchers() {
  return MatcherGroup(kEscStarts, &m_pt41Matchers[0], &m_pt41Matchers[1]);
}

void CFilter::FeedPosType33(const unsigned char* data, unsigned int count) {
  // Decides on a finished line and tracks the section: the lines that open
  // and close it are not output either.
  constexpr LineTest outsideSection = [](CFilter& f, std::string_view text) {
    if (text.find(kPt33SectionOpen) != std::string_view::npos) f.m_pt33InSection = true;
    const bool keep = !f.m_pt33InSection && !text.empty() && text != Pt33TopFrame() &&
                      text != Pt33BottomFrame();
    if (text.find(kPt33SectionClose) != std::string_view::npos) f.m_pt33InSection = false;
    return keep;
  };
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    // FF ESC or ESC ^ (the first that completes) drops the rest of the line;
    // the sequence's first byte comes off the line if it was stored.
    if (Pt33Matchers().FirstMatch(c) != nullptr) {
      if (!m_pt33SkipToEol) CutLineEnd(1);
      m_pt33SkipToEol = true;
      return;
    }
    if (IsLineEnd(c)) m_pt33SkipToEol = false;
    if (m_pt33SkipToEol || c == kCan) return;
    StoreUntilEol(c, false, outsideSection);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt33Matchers().AtRest()) return i;
    return m_pt33SkipToEol ? SkipRun(kPt33Skipping, data, i, count)
                           : AppendRun(kPt33Text, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType34(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (m_pt34Arm.Step(c)) {
      // Armed already: the sequence's bytes before STX were stored; cut them.
      if (m_pt34Armed) CutLineEnd(m_pt34Arm.Length() - 1);
      m_pt34Armed = true;
      return;
    }
    if (!m_pt34Armed) return;
    if (!StoreUntilEol(c, false, nullptr)) m_pt34Armed = false;
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt34Matchers().AtRest()) return i;
    return m_pt34Armed ? AppendRun(kPt34Armed, data, i, count)
                       : SkipRun(kPt34Unarmed, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType37(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kEtx) {
      ClearLine();
      m_pt37Collecting = 1;
    } else if (c == kAck) {
      m_line[m_lineLength] = '\0';
      EndOwnLineUntrimmed(false);
      m_pt37Collecting = 0;
    } else if (m_pt37Collecting == 1) {
      AppendByte(c);
    }
  };
  const auto run = [=, this](unsigned int i) {
    return m_pt37Collecting == 1 ? AppendRun(kPt37Collecting, data, i, count)
                                 : SkipRun(kPt37Outside, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType40(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kNul || c == kTab || c == kLf) return;
    if (m_pt40Start.Step(c)) {
      m_pt40Marks = kPt40StartSeen;
      ClearLine();
      return;
    }
    if (m_pt40End.Step(c)) m_pt40Marks |= kPt40EndSeen;
    StoreByte(c);
    if (m_pt40Marks != (kPt40StartSeen | kPt40EndSeen)) {
      ++m_lineLength;
      return;
    }
    // The text ends before the end mark's ESC, stored just before c.
    EndOwnLine(std::max(m_lineLength - 1, 0), false, nullptr);
    m_pt40Marks = 0;
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt40Matchers().AtRest()) return i;
    return AppendRun(kPt40Text, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType41(const unsigned char* data, unsigned int count) {
  CPatStr& start = m_pt41Matchers[0];
  CPatStr& end = m_pt41Matchers[1];
  const auto step = [=, this, &start, &end](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kNul || c == kSoh || c == kTab) return;
    if (start.Step(c)) {
      m_pt41Collecting = true;
      ClearLine();
      return;
    }
    if (!m_pt41Collecting) return;
    if (end.Step(c)) {
      // The text ends before the end mark's ESC. The end matcher can also
      // complete on an empty line (its ESC was the start mark's), so the
      // position never goes below 0.
      EndOwnLine(std::max(m_lineLength - 1, 0), false, nullptr);
      m_pt41Collecting = false;
      return;
    }
    AppendByte(c);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt41Matchers().AtRest()) return i;
    return m_pt41Collecting ? AppendRun(kPt41Collecting, data, i, count)
                            : SkipRun(kPt41Outside, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType45(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (!m_pt45Armed) {
      m_pt45Armed = c == kPt45Opening;
      return;
    }
    if (AddCharUntil(c, kNul, true, true)) m_pt45Armed = false;
  };
  const auto run = [=, this](unsigned int i) {
    return m_pt45Armed ? AppendRun(kPt45Armed, data, i, count)
                       : SkipRun(kPt45Unarmed, data, i, count);
  };
  FeedSteps(count, step, run);
}
