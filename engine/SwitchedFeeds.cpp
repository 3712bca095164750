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
#include <span>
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

// Steps `matchers` in order with c, stopping at the first that completes;
// returns it, or null. The later ones do not see c. Nothing is cut from the
// line: the callers clear it on a match.
const CPatStr* FirstMatch(std::span<CPatStr* const> matchers, unsigned char c) {
  for (CPatStr* matcher : matchers) {
    if (matcher->Step(c)) return matcher;
  }
  return nullptr;
}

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

void CFilter::FeedPosType21(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    // While not collecting, bytes are written at the line's end without
    // extending it.
    StoreByte(c);
    if (m_pt21Collecting != 0 && !IsLineEnd(c)) ++m_lineLength;
    if (StripMatch(m_pt21Start, c)) {
      m_pt21Collecting = 1;
      continue;
    }
    if (c == kStopC8 || c == kStopC9) {
      m_pt21Collecting = 0;
      continue;
    }
    if (m_pt21Collecting == 0) continue;
    if (IsLineEnd(c)) {
      m_line[m_lineLength] = '\0';
      if (m_lineLength != 0) EmitLine(RewriteSpanishAmounts(LineText()));
      ClearLine();
      m_pt21Collecting = 0;
      continue;
    }
    StripMatch(m_pt21EscE0, c);
    StripMatch(m_pt21EscT, c);
  }
}

void CFilter::FeedPosType24(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kEsc || c == kFf) {
      m_pt24Collecting = false;
      continue;
    }
    if (IsLineEnd(c)) m_pt24Collecting = true;
    if (!m_pt24Collecting) continue;
    StoreUntilEol(c, false, nullptr);
  }
}

void CFilter::FeedPosType25(const unsigned char* data, unsigned int count) {
  CPatStr* const codes[] = {&m_pt25Code1, &m_pt25Code2, &m_pt25Code3,
                            &m_pt25Code4, &m_pt25Code5, &m_pt25Code6,
                            &m_pt25Code7, &m_pt25Code8, &m_pt25Code9};
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kNul) continue;
    StoreByte(c);
    EndEtxRecordStep(c, FirstMatch(codes, c) != nullptr);
  }
}

void CFilter::FeedPosType26(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i] == kFs ? kBlank : data[i];
    if (c == kNul) continue;
    StoreByte(c);
    // The matchers see the byte only when three bytes or more precede it
    // and the one two places back is not a blank.
    const bool codeMatched =
        m_lineLength > 2 && m_line[m_lineLength - 2] != kBlank &&
        (StripMatch(m_pt26Code21, c) || StripMatch(m_pt26Code30, c));
    EndEtxRecordStep(c, codeMatched);
  }
}

void CFilter::FeedPosType27(const unsigned char* data, unsigned int count) {
  CPatStr* const switches[] = {&m_pt27EscBangParen, &m_pt27EscBang0, &m_pt27EscP,
                               &m_pt27EscV, &m_pt27Esc3Hash};
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    StoreByte(c);
    if (const CPatStr* hit = FirstMatch(switches, c)) {
      m_pt27Suppress = hit == &m_pt27EscP;
      ClearLine();
      continue;
    }
    if (IsLineEnd(c) && !m_pt27Suppress) {
      EndOwnLine(m_lineLength, true, nullptr);
      continue;
    }
    ++m_lineLength;
  }
}
