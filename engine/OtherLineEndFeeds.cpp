// The feeds whose lines do not end at CR or LF alone: Trevano10 (42) ends
// them with VT, IBM Acmp (43) with CR or after 38 characters, DEBUG_POS (44)
// cuts the stream into pieces of 80 bytes. They have no members of their
// own: the pending text stays in the line between calls.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"

using namespace ctl;

namespace {

// The PosType 42 register sends 19-character status lines that are no part
// of a receipt.
constexpr size_t kPt42StatusLength = 19;

constexpr int kPt43Width = 38;
// PosType 43 stores its 'е' (0xA5) as 'ё' (0xF1) and its 0xD5 as a blank.
constexpr unsigned char kPt43Ie = 0xA5;
constexpr unsigned char kPt43Io = 0xF1;
constexpr unsigned char kPt43Blanked = 0xD5;

constexpr int kPt44Width = 80;

// Runs: PosType 42 appends all but FF (dropped) and VT; PosType 43 all but
// CR, recoding two bytes; PosType 44 all but NUL (dropped).
constexpr RunBytes kPt42Text{ByteSet::AllBut({kFf, kVt}), {kFf}};
constexpr RunBytes kPt43Text{ByteSet::AllBut({kCr}), {}};
constexpr RunBytes kPt44Text{ByteSet::AllBut({kNul}), {kNul}};

struct Pt43Map {
  unsigned char operator()(unsigned char c) const {
    return c == kPt43Ie ? kPt43Io : c == kPt43Blanked ? kBlank : c;
  }
};

bool KeepUnlessStatus(CFilter&, std::string_view text) {
  return !text.empty() && text.size() != kPt42StatusLength;
}

}  // namespace

void CFilter::FeedPosType42(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kFf) return;
    if (c == kVt) {
      EndOwnLine(m_lineLength, true, KeepUnlessStatus);
      return;
    }
    AppendByte(c);
  };
  const auto run = [=, this](unsigned int i) { return AppendRun(kPt42Text, data, i, count); };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType43(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kCr || m_lineLength == kPt43Width) {
      EndOwnLine(m_lineLength, false, nullptr);
      if (c == kCr) return;
    }
    AppendByte(Pt43Map()(c));
  };
  // A run stops at the 38th byte, whose successor ends the line.
  const auto run = [=, this](unsigned int i) {
    if (m_lineLength >= kPt43Width) return i;
    return AppendRun(kPt43Text, data, i, count, kPt43Width, Pt43Map());
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType44(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kNul) return;
    AppendByte(c);
    if (m_lineLength == kPt44Width) EndOwnLineUntrimmed(false);
  };
  // A run stops once the piece is full; the piece is output at once.
  const auto run = [=, this](unsigned int i) {
    if (m_lineLength >= kPt44Width) return i;
    const unsigned int end = AppendRun(kPt44Text, data, i, count, kPt44Width);
    if (m_lineLength == kPt44Width) EndOwnLineUntrimmed(false);
    return end;
  };
  FeedSteps(count, step, run);
}
