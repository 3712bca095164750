// The feeds that decide byte by byte whether the print stream is receipt
// text at the moment: PosType 4 "Siemens Nixdorf Beetle MF(RUS)", 6
// "POSitouch", 8 "Marketer ISM-3000" and 11 "Posmaster".
#include <algorithm>
#include <cstring>

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"
#include "engine/Pt8LetterTable.h"

namespace {

using ctl::IsLineEnd;

// PosType 4 outputs at most this many bytes of a record.
constexpr int kPt4MaxText = 39;
// PosType 4 ends a record at '#' after an ESC.
constexpr unsigned char kPt4Hash = '#';
// PosType 6 puts this before the first line after its arming sequence.
constexpr char kPt6Prefix[] = "PD>:";
constexpr int kPt6PrefixLength = sizeof(kPt6Prefix) - 1;
// PosType 8: text starts after '$'; the byte 0x88 is never stored.
constexpr unsigned char kPt8Dollar = '$';
constexpr unsigned char kPt8Dropped = 0x88;

// PosType 4 runs: in text mode everything but ESC and the record ends is
// appended; otherwise everything up to an ESC or a record end is dropped.
constexpr RunBytes kPt4Text{ByteSet::AllBut({ctl::kEsc, ctl::kEtx, ctl::kCr, ctl::kLf}), {}};
constexpr ByteSet kPt4Dropping = ByteSet::AllBut({ctl::kEsc, ctl::kEtx, ctl::kCr, ctl::kLf, kPt4Hash});

// The PosType 6 sequences start with '/', ESC or '!'.
constexpr ByteSet kPt6Starts = {'/', ctl::kEsc, '!'};
// PosType 6 runs, while its matchers are at rest and it is not armed:
// collecting, text is appended and NUL dropped; otherwise every byte that
// starts no sequence is dropped.
constexpr RunBytes kPt6Collecting{CFilter::kAddCharText.Without(kPt6Starts), {ctl::kNul}};
constexpr ByteSet kPt6Idle = ByteSet::AllBut({}).Without(kPt6Starts);

// Every PosType 8 sequence starts with ESC.
constexpr ByteSet kPt8Starts = {ctl::kEsc};
// Built on first use, after the letter table's own start-up.
const ByteTable& Pt8Recoding() {
  static const ByteTable table = TableOf(MapPt8Letter);
  return table;
}
// PosType 8 runs, while its matchers are at rest: on a started line, the
// bytes whose recoded form AddChar stores as text are appended recoded, and
// those recoded to NUL or 0x88 dropped; otherwise everything up to an ESC,
// a '$' or an LF is dropped.
RunBytes BuildPt8Started() {
  const ByteTable& recoding = Pt8Recoding();
  ByteSet text{};
  ByteSet dropped{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (kPt8Starts.Has(b) || b == kPt8Dollar) continue;
    const unsigned char recoded = recoding[b];
    if (recoded == ctl::kNul || recoded == kPt8Dropped) {
      dropped = dropped.With(b);
    } else if (CFilter::kAddCharText.Has(recoded)) {
      text = text.With(b);
    }
  }
  return {text, dropped};
}
const RunBytes& Pt8Started() {
  static const RunBytes run = BuildPt8Started();
  return run;
}
constexpr ByteSet kPt8Idle = ByteSet::AllBut({kPt8Dollar, ctl::kLf}).Without(kPt8Starts);

// The PosType 11 marker is EOT EOT. Runs while it is at rest: armed, all but
// the line ends is appended; unarmed, everything is.
constexpr ByteSet kPt11Starts = {0x04};
constexpr RunBytes kPt11Armed{ByteSet::AllBut({ctl::kCr, ctl::kLf}).Without(kPt11Starts), {}};
constexpr RunBytes kPt11Unarmed{ByteSet::AllBut({}).Without(kPt11Starts), {}};

}  // namespace

MatcherGroup CFilter::Pt6Matchers() {
  return MatcherGroup(kPt6Starts, &m_pt6Start, &m_pt6Stop, &m_pt6Arm, &m_pt6EscBang, &m_pt6EscD);
}

MatcherGroup CFilter::Pt8Matchers() {
  return MatcherGroup(kPt8Starts, &m_pt8Skip, &m_pt8EscBangBang, &m_pt8EscBang1, &m_pt8EscD,
                      &m_pt8EscStar);
}

MatcherGroup CFilter::Pt11Matchers() { return MatcherGroup(kPt11Starts, &m_pt11Marker); }

// PosType 4: an ESC drops everything up to the next record end (ETX, CR, LF,
// or '#' after the ESC). A record is output converted from OEM to ANSI and
// cut to its first 39 bytes.
void CFilter::FeedPosType4(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == ctl::kEsc) {
      m_pt4TextMode = 0;
      return;
    }
    if (c == ctl::kEtx || IsLineEnd(c) || (c == kPt4Hash && m_pt4TextMode == 0)) {
      // The cut may come before the conversion: both keep byte positions.
      m_line[kPt4MaxText] = '\0';
      EndOwnLineUntrimmed(true);
      m_pt4TextMode = 1;
      return;
    }
    if (m_pt4TextMode == 0) return;
    AppendByte(c);
  };
  const auto run = [=, this](unsigned int i) {
    return m_pt4TextMode != 0 ? AppendRun(kPt4Text, data, i, count)
                              : SkipRun(kPt4Dropping, data, i, count);
  };
  FeedSteps(count, step, run);
}

// PosType 6 keeps the text between '/' ETX LF and ESC d LF. The sequence
// ! # 2 arms a prefix "PD>:" for the next line end, which it also lets
// through while not collecting. ESC ! and ESC d are cut.
void CFilter::FeedPosType6(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == ctl::kNul) return;
    if (m_pt6Start.Step(c)) {
      m_pt6Collecting = true;
      return;
    }
    if (m_pt6Stop.Step(c)) {
      m_pt6Collecting = false;
      return;
    }
    if (m_pt6Arm.Step(c)) {
      m_pt6Armed = true;
      return;
    }
    if (!m_pt6Armed && !m_pt6Collecting) return;
    if (m_pt6Armed && IsLineEnd(c)) PrefixPt6Line();
    if (AddChar(c, false)) {
      ClearLine();
      m_pt6Armed = false;
      return;
    }
    StripMatch(m_pt6EscBang, c);
    StripMatch(m_pt6EscD, c);
  };
  const auto run = [=, this](unsigned int i) {
    if (m_pt6Armed || !Pt6Matchers().AtRest()) return i;
    return m_pt6Collecting ? AppendRun(kPt6Collecting, data, i, count)
                           : SkipRun(kPt6Idle, data, i, count);
  };
  FeedSteps(count, step, run);
}

// Trims the pending line and, when text remains, puts "PD>:" before it. A
// line too long to take the prefix keeps only as much of its text as fits
// in the line buffer together with the line end that follows.
void CFilter::PrefixPt6Line() {
  TrimLine(false);
  if (m_lineLength == 0) return;
  const int kept = std::min(m_lineLength, kLineSize - kPt6PrefixLength - 1);
  std::memmove(m_line + kPt6PrefixLength, m_line, static_cast<size_t>(kept));
  std::memcpy(m_line, kPt6Prefix, kPt6PrefixLength);
  m_lineLength = kPt6PrefixLength + kept;
  m_line[m_lineLength] = '\0';
  // The text grew in place, past what StoreByte has marked for ClearLine.
  m_lineHigh = std::max(m_lineHigh, m_lineLength);
}

// PosType 8 keeps a line from its '$' to the LF; ESC c 0 SOH drops the rest
// of the line. The register's Cyrillic capitals are recoded to Windows-1251
// first, so the cut matchers see recoded bytes.
void CFilter::FeedPosType8(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (m_pt8Skip.Step(c)) {
      m_pt8SkipToEol = true;
      return;
    }
    if (c == kPt8Dollar) {
      m_pt8Started = true;
      return;
    }
    const unsigned char b = MapPt8Letter(c);
    if (b != ctl::kNul && m_pt8Started && !m_pt8SkipToEol && b != kPt8Dropped &&
        !AddChar(b, false)) {
      StripMatch(m_pt8EscBangBang, b);
      StripMatch(m_pt8EscBang1, b);
      StripMatch(m_pt8EscD, b);
      StripMatch(m_pt8EscStar, b);
    }
    if (b == ctl::kLf) {
      m_pt8SkipToEol = false;
      m_pt8Started = false;
    }
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt8Matchers().AtRest()) return i;
    return m_pt8Started && !m_pt8SkipToEol
               ? AppendRun(Pt8Started(), data, i, count, kLineSize, TableMap{Pt8Recoding()})
               : SkipRun(kPt8Idle, data, i, count);
  };
  FeedSteps(count, step, run);
}

// PosType 11 outputs only the first line after each EOT EOT, converted from
// OEM to ANSI; every other byte piles up in the line and is discarded at
// the next marker.
void CFilter::FeedPosType11(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (m_pt11Marker.Step(c)) {
      m_lineLength = 0;
      m_pt11Armed = 1;
      return;
    }
    // A line end while not armed is stored like any other byte.
    if (StoreOwnByte(c, IsLineEnd(c) && m_pt11Armed == 1, true)) m_pt11Armed = 0;
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt11Matchers().AtRest()) return i;
    return AppendRun(m_pt11Armed == 1 ? kPt11Armed : kPt11Unarmed, data, i, count);
  };
  FeedSteps(count, step, run);
}
