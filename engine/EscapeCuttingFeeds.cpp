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

bool IsPt35RasterLine(std::string_view text) {
  return std::find(std::begin(kPt35RasterLines), std::end(kPt35RasterLines), text) !=
         std::end(kPt35RasterLines);
}

// The PosType 29 sequences start with ESC, NUL or '!'. While they are at
// rest, text is appended and SOH and DC1 dropped.
constexpr ByteSet kPt29Starts = {kEsc, kNul, '!'};
constexpr ByteSet kPt29Dropped = {kSoh, kDc1};
constexpr RunBytes kPt29Text{ByteSet::AllBut({kCr, kLf}).Without(kPt29Starts).Without(kPt29Dropped),
                             kPt29Dropped};

// PosType 30: GS V 0 is cut; NUL and FF are dropped.
constexpr ByteSet kPt30Starts = {kGs};
constexpr ByteSet kPt30Dropped = {kNul, kFf};
constexpr RunBytes kPt30Text{ByteSet::AllBut({kCr, kLf}).Without(kPt30Starts).Without(kPt30Dropped),
                             kPt30Dropped};

// PosType 31 run while no skip is on: text but ESC, GS, SOH (stored as a
// blank) and the line ends; NUL dropped.
constexpr RunBytes kPt31Text{ByteSet::AllBut({kEsc, kGs, kSoh, kCr, kLf, kNul}), {kNul}};

// PosType 32: ESC @ is cut from text that AddChar stores; NUL dropped.
constexpr ByteSet kPt32Starts = {kEsc};
constexpr RunBytes kPt32Text{CFilter::kAddCharText.Without(kPt32Starts), {kNul}};

// PosType 35: "00FFFF" starts with '0', the cut sequences with ESC or GS;
// DLE is dropped. While the matchers are at rest: text is appended (NUL
// dropped as AddChar drops it); while a line is discarded, everything but
// the line ends and "00FFFF" again is dropped (the cut sequences are not
// stepped then).
constexpr ByteSet kPt35Starts = {'0', kEsc, kGs};
constexpr RunBytes kPt35Text{CFilter::kAddCharText.Without(kPt35Starts).Without({kDle}),
                             {kDle, kNul}};
constexpr ByteSet kPt35Discarding = ByteSet::AllBut({kCr, kLf, '0'});

// PosType 39: the sequences start with ESC, 0x27 or 'A'; NUL is dropped and
// SOH clears the line.
constexpr ByteSet kPt39Starts = {kEsc, 0x27, 'A'};
constexpr RunBytes kPt39Text{ByteSet::AllBut({kNul, kSoh, kCr, kLf}).Without(kPt39Starts), {kNul}};

}  // namespace

MatcherGroup CFilter::Pt29Cuts() {
  return MatcherGroup(kPt29Starts, &m_pt29EscBang, &m_pt29EscR, &m_pt29NulEsc, &m_pt29BangBang);
}

MatcherGroup CFilter::Pt30Cuts() { return MatcherGroup(kPt30Starts, &m_pt30GsV0); }

MatcherGroup CFilter::Pt32Cuts() { return MatcherGroup(kPt32Starts, &m_pt32EscAt); }

MatcherGroup CFilter::Pt35Matchers() {
  return MatcherGroup(kPt35Starts, &m_pt35Matchers[0], &m_pt35Matchers[1], &m_pt35Matchers[2],
                      &m_pt35Matchers[3], &m_pt35Matchers[4], &m_pt35Matchers[5]);
}

MatcherGroup CFilter::Pt39Matchers() {
  return MatcherGroup(kPt39Starts, &m_pt39Matchers[0], &m_pt39Matchers[1], &m_pt39Matchers[2],
                      &m_pt39Matchers[3], &m_pt39Matchers[4]);
}

void CFilter::FeedPosType29(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (kPt29Dropped.Has(c)) return;
    if (!StoreUntilEol(c, true, nullptr)) return;
    // Every matcher sees c, whatever the others did. StripMatch's steps,
    // written out so that they inline into the byte's steps.
    const MatcherGroup cuts = Pt29Cuts();
    for (CPatStr* m : cuts.matchers()) {
      if (m->Step(c)) CutLineEnd(m->Length());
    }
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt29Cuts().AtRest()) return i;
    for (;;) {
      i = AppendRun(kPt29Text, data, i, count);
      // A NUL and, after it, text or another NUL leave every matcher at
      // rest: the second byte breaks NUL ESC and is not tried again as its
      // start. The run takes such pairs (raster data is full of them).
      if (i + 1 >= count || data[i] != kNul) return i;
      const unsigned char next = data[i + 1];
      if (next != kNul && kPt29Text.Of(next) != RunBytes::kAppend) return i;
      AppendByte(kNul);
      AppendByte(next);
      i += 2;
    }
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType30(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (kPt30Dropped.Has(c)) return;
    if (StoreUntilEol(c, true, KeepUnlessFiller)) StripMatch(m_pt30GsV0, c);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt30Cuts().AtRest()) return i;
    return AppendRun(kPt30Text, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType31(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kEsc || c == kGs) {
      (c == kEsc ? m_pt31EscSkip : m_pt31GsSkip) = true;
      m_pt31SkipCount = 0;
      return;
    }
    // One counter serves both skips; the ESC skip is served first.
    if (m_pt31EscSkip) {
      if (++m_pt31SkipCount >= kPt31EscArgs) m_pt31EscSkip = false;
      return;
    }
    if (m_pt31GsSkip) {
      if (++m_pt31SkipCount >= kPt31GsArgs) m_pt31GsSkip = false;
      return;
    }
    if (c == kNul) return;
    StoreUntilEol(c == kSoh ? kBlank : c, false, KeepUnlessFiller);
  };
  const auto run = [=, this](unsigned int i) {
    if (m_pt31EscSkip || m_pt31GsSkip) return i;
    return AppendRun(kPt31Text, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType32(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kNul) return;
    if (!AddChar(c, true)) StripMatch(m_pt32EscAt, c);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt32Cuts().AtRest()) return i;
    return AppendRun(kPt32Text, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType35(const unsigned char* data, unsigned int count) {
  CPatStr& discardMark = m_pt35Matchers[0];
  // Inlined into both loops of FeedSteps, as the compiler would not on its
  // own for a body this long.
  const auto step = [ =, this, &discardMark ](unsigned int i) __attribute__((always_inline)) {
    const unsigned char c = data[i];
    if (c == kDle) return;
    if (discardMark.Step(c)) {
      m_pt35Skip = true;
      return;
    }
    // The raster test sees the untrimmed text.
    if (IsLineEnd(c) && (m_pt35Skip || IsPt35RasterLine(LineView()))) {
      ClearLine();
      m_pt35Skip = false;
      return;
    }
    if (m_pt35Skip) return;
    if (AddChar(c, false)) return;
    // StripMatch with each of the other matchers, each whatever the others
    // did; its steps written out so that they inline into the byte's steps.
    const MatcherGroup matchers = Pt35Matchers();
    for (CPatStr* m : matchers.matchers().subspan(1)) {
      if (m->Step(c)) CutLineEnd(m->Length());
    }
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt35Matchers().AtRest()) return i;
    return m_pt35Skip ? SkipRun(kPt35Discarding, data, i, count)
                      : AppendRun(kPt35Text, data, i, count);
  };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType39(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kNul) return;
    // SOH, and any of the matchers' sequences (the first that completes; the
    // rest are not stepped), discard the pending line.
    if (c == kSoh || Pt39Matchers().FirstMatch(c) != nullptr) {
      ClearLine();
      return;
    }
    StoreUntilEol(c, false, KeepPt39);
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt39Matchers().AtRest()) return i;
    return AppendRun(kPt39Text, data, i, count);
  };
  FeedSteps(count, step, run);
}
