#include "engine/CFilter.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "engine/ControlBytes.h"
#include "engine/EventNameTable.h"
#include "platform/text/CodePages.h"

namespace {

constexpr char kBlank = static_cast<char>(ctl::kBlank);

// Builds a matcher from the bytes of a string literal, NUL included where
// the literal spells one, its terminating NUL left out.
template <size_t N>
void InitLiteral(CPatStr& matcher, const char (&bytes)[N]) {
  matcher.Init(bytes, static_cast<int>(N) - 1);
}

}  // namespace

CFilter::CFilter() {
  std::memset(m_line, 0, sizeof(m_line));
  for (const auto& row : EventNameTable::kRows) m_eventNames.emplace(row.code, row.name);
}

CFilter::~CFilter() = default;

void CFilter::Init() {
  // Each feed's counters and flags to their starting values, and each
  // feed's matchers rebuilt with their patterns, a group of feeds at a time.

  // Latvian feeds (2, 3).
  InitLiteral(m_pt2Start, "\x1B\x63\x30\x02");
  InitLiteral(m_pt2EscD1, "\x1B\x64\x01");
  InitLiteral(m_pt2EscD4, "\x1B\x64\x04");
  InitLiteral(m_pt2EscM, "\x1B\x6D");
  InitLiteral(m_pt2UserOn, "\x1B\x25\x01");
  InitLiteral(m_pt2UserOff, "\x1B\x25\x00");
  m_pt2Collecting = 0;
  m_pt2MapStart = 0;
  m_pt2MapEnd = 0;
  InitLiteral(m_pt3Off, "\x1B\x3D\x02");
  InitLiteral(m_pt3On, "\x1B\x3D\x01");
  m_pt3Collecting = 1;

  // Collecting and armed feeds (4, 6, 8, 11).
  m_pt4TextMode = 1;
  InitLiteral(m_pt6Arm, "\x21\x23\x32");
  m_pt6Armed = false;
  InitLiteral(m_pt6Start, "\x2F\x03\x0A");
  InitLiteral(m_pt6Stop, "\x1B\x64\x0A");
  m_pt6Collecting = false;
  InitLiteral(m_pt6EscBang, "\x1B\x21");
  InitLiteral(m_pt6EscD, "\x1B\x64");
  m_pt8SkipToEol = false;
  m_pt8Started = false;
  InitLiteral(m_pt8Skip, "\x1B\x63\x30\x01");
  InitLiteral(m_pt8EscBangBang, "\x1B\x21\x21");
  InitLiteral(m_pt8EscBang1, "\x1B\x21\x01");
  InitLiteral(m_pt8EscD, "\x1B\x64");
  InitLiteral(m_pt8EscStar, "\x1B\x2A\x0C\x03\x0C\x30\xC8");
  InitLiteral(m_pt11Marker, "\x04\x04");
  m_pt11Armed = 0;

  // Scrambled record feed (12).
  m_pt12InRecord = false;
  InitLiteral(m_pt12RecordStart, "\x1B\x1B");
  InitLiteral(m_pt12RecordEnd, "\x0D\x0A");

  // Feeds built on AddChar (5, 7, 13, 20).
  InitLiteral(m_pt5EscV, "\x1B\x76");
  InitLiteral(m_pt5EscI, "\x1B\x69");
  InitLiteral(m_pt5EscBang, "\x1B\x21");
  InitLiteral(m_pt5EscPct1, "\x1B\x25\x01");
  InitLiteral(m_pt5EscDollar, "\x1B\x24\x8F");
  InitLiteral(m_pt5EscStar, "\x1B\x2A");
  InitLiteral(m_pt5Swemq, "@SWEMQ");
  m_pt5SkipToEol = false;
  m_pt7Previous = 0;
  m_pt13ColonCount = 0;
  m_pt20Previous = 0;

  // Escape-filtered line feeds (14..19, 22).
  InitLiteral(m_pt14EscBang, "\x1B\x21");
  InitLiteral(m_pt14EscI, "\x1B\x69");
  InitLiteral(m_pt15EscBang, "\x1B\x21");
  InitLiteral(m_pt15EscU, "\x1B\x75");
  InitLiteral(m_pt15EscV, "\x1B\x76");
  InitLiteral(m_pt15EscI, "\x1B\x69");
  InitLiteral(m_pt16EscBangParen, "\x1B\x21\x29");
  InitLiteral(m_pt16EscBang1, "\x1B\x21\x01");
  InitLiteral(m_pt16GsR1, "\x1D\x72\x31");
  InitLiteral(m_pt16EscP, "\x1B\x70");
  InitLiteral(m_pt16EscR, "\x1B\x72");
  InitLiteral(m_pt16EscD, "\x1B\x64");
  InitLiteral(m_pt16GsV1, "\x1D\x56\x31");
  InitLiteral(m_pt18EscV, "\x1B\x76");
  InitLiteral(m_pt18EscBang, "\x1B\x21");
  InitLiteral(m_pt18EscE, "\x1B\x45");
  InitLiteral(m_pt18EscM, "\x1B\x6D");
  InitLiteral(m_pt18EscR, "\x1B\x72");
  InitLiteral(m_pt19EscC0, "\x1B\x63\x30");
  InitLiteral(m_pt19EscBang, "\x1B\x21");
  InitLiteral(m_pt19GsB, "\x1D\x42");
  InitLiteral(m_pt22EscBang, "\x1B\x21");
  InitLiteral(m_pt22GsB, "\x1D\x42");
  InitLiteral(m_pt22EscR, "\x1B\x72");

  // Switched and ETX-ended feeds (21, 24..27).
  m_pt21Start.SetHex("0x1B|0x45|0x01");
  m_pt21EscE0.SetHex("0x1B|0x45|0x00");
  m_pt21EscT.SetHex("0x1B|0x74|0x13");
  m_pt21Collecting = 0;
  m_pt24Collecting = true;
  static constexpr std::string_view kPt25CodeTexts[] = {
      "20600001039", "20600001037", "20600003040", "20600001011",     "20600001038",
      "20600002005", "20600002037", "20600001040", "2060000303800825"};
  static_assert(std::size(kPt25CodeTexts) == kPt25CodeCount);
  for (size_t i = 0; i < kPt25CodeCount; ++i) {
    m_pt25Codes[i].Init(kPt25CodeTexts[i].data(), static_cast<int>(kPt25CodeTexts[i].size()));
  }
  m_etxArmed = false;
  InitLiteral(m_pt26Code21, "21");
  InitLiteral(m_pt26Code30, "30");
  InitLiteral(m_pt27EscBangParen, "\x1B!(");
  InitLiteral(m_pt27EscBang0, "\x1B!\0");
  InitLiteral(m_pt27EscP, "\x1Bp");
  InitLiteral(m_pt27EscV, "\x1Bv");
  InitLiteral(m_pt27Esc3Hash, "\x1B" "3#");
  m_pt27Suppress = false;

  // Cash event-log feed (9).

  // Line feeds with escape cutting (29..32, 35, 39).
  m_pt29EscBang.SetHex("0x1b|0x21");
  m_pt29EscR.SetHex("0x1b|0x72");
  m_pt29NulEsc.SetHex("0x0|0x1b");
  m_pt29BangBang.SetHex("0x21|0x21");
  m_pt30GsV0.SetHex("0x1D|0x56|0x30");
  m_pt31EscSkip = false;
  m_pt31GsSkip = false;
  m_pt31SkipCount = 0;
  m_pt32EscAt.SetHex("0x1B|0x40");
  InitLiteral(m_pt35Matchers[0], "00FFFF");
  m_pt35Matchers[1].SetHex("0x1B|0x21");
  m_pt35Matchers[2].SetHex("0x1d|0x4c");
  m_pt35Matchers[3].SetHex("0x1d|0x21");
  m_pt35Matchers[4].SetHex("0x1b|0x45|0x31");
  m_pt35Matchers[5].SetHex("0x1b|0x45|0x30");
  m_pt35Skip = false;
  m_pt39Matchers[0].SetHex("0x1B|0x33|0x50");
  m_pt39Matchers[1].SetHex("0x1B|0x21|0x21");
  m_pt39Matchers[2].SetHex("0x27|0x50");
  InitLiteral(m_pt39Matchers[3], "A1C00");
  m_pt39Matchers[4].SetHex("0x1B|0x61");

  // Section and bracket feeds (33, 34, 37, 40, 41, 45).
  m_pt33Skip[0].SetHex("0x0C|0x1B");
  m_pt33Skip[1].SetHex("0x1B|0x5E");
  m_pt33InSection = false;
  m_pt33SkipToEol = false;
  m_pt34Arm.SetHex("0x1B|0x63|0x30|0x2");
  m_pt34Armed = false;
  m_pt37Collecting = 0;
  m_pt40Start.SetHex("0x1B|0x44");
  m_pt40Marks = 0;
  m_pt40End.SetHex("0x1B|0x21");
  m_pt41Matchers[0].SetHex("0x1B|0x21");
  m_pt41Matchers[1].SetHex("0x1B|0x64");
  m_pt41Collecting = false;
  m_pt45Armed = false;

  // Feeds with other line ends (42..44).


  m_lastTotal.clear();
  ClearLine();
}

std::string CFilter::LineText() const {
  return std::string(m_line, std::strlen(m_line));
}

bool CFilter::AddSpecialChar(unsigned char c, bool oemToAnsi) {
  if (c == ctl::kBel) {
    ClearLine();
    return true;
  }
  if (m_lineLength >= kLineSize) m_lineLength = 0;
  m_line[m_lineLength] = '\0';
  if (m_lineLength == 0) return true;
  // TrimLine's trim, on the text only: the buffer is cleared next. The
  // conversion maps the blank to itself and no other byte to it, so the
  // text is trimmed as well before it as after it.
  EmitText(TrimmedTextTo(m_lineLength), oemToAnsi);
  ClearLine();
  return true;
}

void CFilter::EndLineAtTerminator(bool oemToAnsi, bool trim) {
  if (m_lineLength >= kLineSize) m_lineLength = 0;
  m_line[m_lineLength] = '\0';
  if (m_lineLength == 0) return;
  if (trim) {
    if (oemToAnsi) OemToCharBuffA(m_line, m_line, TextTo(m_lineLength).size());
    TrimLine(true);
    EmitText(TextTo(m_lineLength));
  } else {
    // Converted on the way out: the buffer is cleared next.
    EmitText(TextTo(m_lineLength), oemToAnsi);
  }
  ClearLine();
}

void CFilter::TrimLine(bool both) {
  const size_t length = std::strlen(m_line);
  size_t end = length;
  while (end > 0 && m_line[end - 1] == kBlank) --end;
  size_t begin = 0;
  if (both) {
    while (begin < end && m_line[begin] == kBlank) ++begin;
  }
  const size_t kept = end - begin;
  if (begin > 0) std::memmove(m_line, m_line + begin, kept);
  // The bytes after the kept text are cleared so the text ends there; bytes
  // beyond the old text (a wrapped line) stay as they were.
  std::memset(m_line + kept, 0, length - kept);
  m_lineLength = static_cast<int>(kept);
  m_lineHasNul = false;
}

void CFilter::EmitLine(std::string line) { EmitText(line); }

void CFilter::EmitText(std::string_view text) {
  // Trailing blanks go unless the line is nothing but blanks.
  const std::string_view::size_type last = text.find_last_not_of(kBlank);
  if (last != std::string_view::npos) text = text.substr(0, last + 1);
  if (text.empty()) return;
  m_emitted.assign(text);
  DeliverEmitted();
}

void CFilter::EmitText(std::string_view text, bool oemToAnsi) {
  if (!oemToAnsi) {
    EmitText(text);
    return;
  }
  // Converted as it is copied, then trimmed as EmitText trims.
  m_emitted.resize(text.size());
  OemToCharBuffA(text.data(), m_emitted.data(), text.size());
  const std::string::size_type last = m_emitted.find_last_not_of(kBlank);
  if (last != std::string::npos) m_emitted.resize(last + 1);
  if (m_emitted.empty()) return;
  DeliverEmitted();
}

void CFilter::EmitPieces(std::initializer_list<std::string_view> pieces) {
  m_emitted.clear();
  for (std::string_view piece : pieces) m_emitted.append(piece);
  const std::string::size_type last = m_emitted.find_last_not_of(kBlank);
  if (last != std::string::npos) m_emitted.resize(last + 1);
  if (m_emitted.empty()) return;
  DeliverEmitted();
}

void CFilter::DeliverEmitted() {
  if (m_dosToWindows) OemToCharBuffA(m_emitted.data(), m_emitted.data(), m_emitted.size());
  OutputLine(m_emitted);
}

void CFilter::ClearLine() {
  // Only the bytes below m_lineHigh can be other than NUL.
  if (m_lineHigh != 0) std::memset(m_line, 0, static_cast<size_t>(m_lineHigh));
  m_lineHigh = 0;
  m_lineLength = 0;
  m_lineHasNul = false;
}

bool CFilter::LineBufferConsistent() const {
  if (m_lineHigh < 0 || m_lineHigh > kLineSize) return false;
  if (m_lineLength < 0 || m_lineLength > kLineSize) return false;
  static constexpr char kNuls[kLineSize + 1] = {};
  const size_t rest = static_cast<size_t>(kLineSize + 1 - m_lineHigh);
  if (std::memcmp(m_line + m_lineHigh, kNuls, rest) != 0) return false;
  return m_lineHasNul || std::memchr(m_line, 0, static_cast<size_t>(m_lineLength)) == nullptr;
}

bool CFilter::StripMatch(CPatStr& matcher, unsigned char c) {
  if (!matcher.Step(c)) return false;
  CutLineEnd(matcher.Length());
  return true;
}

void CFilter::FeedPlain(const unsigned char* data, unsigned int count) {
  FeedSteps(
      count, [=, this](unsigned int i) { AddChar(data[i], false); },
      [=, this](unsigned int i) { return AppendRun(kAddCharRun, data, i, count); });
}

void CFilter::FeedOemToAnsi(const unsigned char* data, unsigned int count) {
  FeedSteps(
      count, [=, this](unsigned int i) { AddChar(data[i], true); },
      [=, this](unsigned int i) { return AppendRun(kAddCharRun, data, i, count); });
}
