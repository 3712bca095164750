// The line feeds with escape cutting: SHARP UP-700b (29), Micros Halvor (30),
// INTEC TPV SQL (31), Samsung SAM4S 7000 Series (32), Wincor Nixdorf BEETLE
// BD Spanish (35) and E-VONDRAK TACTIL (39). Each keeps the text of CR/LF
// lines and removes printer control sequences from it; they differ in the
// bytes they drop, the sequences they cut or that discard the pending line,
// the OEM conversion and the lines they keep.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"

using namespace ctl;

namespace {

// Bytes dropped after ESC and after GS by the PosType 31 feed.
constexpr int kPt31EscArgs = 2;
constexpr int kPt31GsArgs = 3;

// Raster lines that the PosType 35 printer sends between receipts.
constexpr std::string_view kPt35RasterLines[] = {
    {"\xFF\xFF\xE0", 3},
    {"\xFF\xFF\xE0\x1F\xFF\x8F\xFF\x80\x28", 9},
};

// The PosType 39 register ends the lines it does not print with this byte.
constexpr unsigned char kPt39Unprinted = 0x80;

// PosTypes 30 and 31 print one-byte lines and lines beginning with '.' only
// as filler.
bool KeepUnlessFiller(CFilter&, std::string_view text) {
  return text.size() > 1 && text[0] != '.';
}

bool KeepPt39(CFilter&, std::string_view text) {
  return !text.empty() && text.front() != 'R' &&
         static_cast<unsigned char>(text.back()) != kPt39Unprinted;
}

bool IsPt35RasterLine(const char* line) {
  const std::string_view text(line);
  return std::find(std::begin(kPt35RasterLines), std::end(kPt35RasterLines), text) !=
         std::end(kPt35RasterLines);
}

}  // namespace

void CFilter::FeedPosType29(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kSoh || c == kDc1) continue;
    if (!StoreUntilEol(c, true, nullptr)) continue;
    // Every matcher sees c, whatever the others did. StripMatch's steps,
    // written out so that they inline into this per-byte loop.
    for (CPatStr* m : {&m_pt29EscBang, &m_pt29EscR, &m_pt29NulEsc, &m_pt29BangBang}) {
      if (m->Step(c)) CutLineEnd(m->Length());
    }
  }
}

void CFilter::FeedPosType30(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kNul || c == kFf) continue;
    if (StoreUntilEol(c, true, KeepUnlessFiller)) StripMatch(m_pt30GsV0, c);
  }
}

void CFilter::FeedPosType31(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kEsc || c == kGs) {
      (c == kEsc ? m_pt31EscSkip : m_pt31GsSkip) = true;
      m_pt31SkipCount = 0;
      continue;
    }
    // One counter serves both skips; the ESC skip is served first.
    if (m_pt31EscSkip) {
      if (++m_pt31SkipCount >= kPt31EscArgs) m_pt31EscSkip = false;
      continue;
    }
    if (m_pt31GsSkip) {
      if (++m_pt31SkipCount >= kPt31GsArgs) m_pt31GsSkip = false;
      continue;
    }
    if (c == kNul) continue;
    StoreUntilEol(c == kSoh ? kBlank : c, false, KeepUnlessFiller);
  }
}

void CFilter::FeedPosType32(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kNul) continue;
    if (!AddChar(c, true)) StripMatch(m_pt32EscAt, c);
  }
}

void CFilter::FeedPosType35(const unsigned char* data, unsigned int count) {
  CPatStr& discardMark = m_pt35Matchers[0];
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kDle) continue;
    if (discardMark.Step(c)) {
      m_pt35Skip = true;
      continue;
    }
    // The raster test sees the untrimmed text.
    if (IsLineEnd(c) && (m_pt35Skip || IsPt35RasterLine(m_line))) {
      ClearLine();
      m_pt35Skip = false;
      continue;
    }
    if (m_pt35Skip) continue;
    if (AddChar(c, false)) continue;
    // StripMatch with each of the other matchers, inline as for PosType 29.
    for (auto m = std::begin(m_pt35Matchers) + 1; m != std::end(m_pt35Matchers); ++m) {
      if (m->Step(c)) CutLineEnd(m->Length());
    }
  }
}

void CFilter::FeedPosType39(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    if (c == kNul) continue;
    // SOH, and any of the matchers' sequences (the first that completes; the
    // rest are not stepped), discard the pending line.
    const auto completes = [c](CPatStr& m) { return m.Step(c); };
    if (c == kSoh ||
        std::any_of(std::begin(m_pt39Matchers), std::end(m_pt39Matchers), completes)) {
      ClearLine();
      continue;
    }
    StoreUntilEol(c, false, KeepPt39);
  }
}
