#include "engine/CFilter.h"

#include <cstring>

#include "engine/EventNameTable.h"
#include "platform/CodePages.h"

namespace {

constexpr char kBlank = ' ';
constexpr unsigned char kBel = 0x07;
constexpr size_t kFieldReserve = 1024;

}  // namespace

CFilter::CFilter() {
  std::memset(m_line, 0, sizeof(m_line));
  m_field.reserve(kFieldReserve);
  for (const auto& row : EventNameTable::kRows) m_eventNames.emplace(row.code, row.name);
}

CFilter::~CFilter() = default;

void CFilter::Init() {
  // Each feed's counters and flags to their starting values, and each
  // feed's matchers rebuilt with their patterns, a group of feeds at a time.

  // Latvian feeds (2, 3).

  // Collecting and armed feeds (4, 6, 8, 11).

  // Scrambled record feed (12).

  // Feeds built on AddChar (5, 7, 13, 20).

  // Escape-filtered line feeds (14..19, 22).

  // Switched and ETX-ended feeds (21, 24..27).
  // Builds a matcher from the bytes of a string literal, NUL included
  // where the literal spells one, its terminating NUL left out.
  const auto literal = [](CPatStr& matcher, const auto& bytes) {
    matcher.Init(bytes, static_cast<int>(sizeof(bytes)) - 1);
  };
  m_pt21Start.SetHex("0x1B|0x45|0x01");
  m_pt21EscE0.SetHex("0x1B|0x45|0x00");
  m_pt21EscT.SetHex("0x1B|0x74|0x13");
  m_pt21Collecting = 0;
  m_pt24Collecting = true;
  literal(m_pt25Code1, "20600001039");
  literal(m_pt25Code2, "20600001037");
  literal(m_pt25Code3, "20600003040");
  literal(m_pt25Code4, "20600001011");
  literal(m_pt25Code5, "20600001038");
  literal(m_pt25Code6, "20600002005");
  literal(m_pt25Code7, "20600002037");
  literal(m_pt25Code8, "20600001040");
  literal(m_pt25Code9, "2060000303800825");
  m_etxArmed = false;
  literal(m_pt26Code21, "21");
  literal(m_pt26Code30, "30");
  literal(m_pt27EscBangParen, "\x1B!(");
  literal(m_pt27EscBang0, "\x1B!\0");
  literal(m_pt27EscP, "\x1Bp");
  literal(m_pt27EscV, "\x1Bv");
  literal(m_pt27Esc3Hash, "\x1B" "3#");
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
  static constexpr char kPt35DiscardMark[] = "00FFFF";
  m_pt35Matchers[0].Init(kPt35DiscardMark, sizeof kPt35DiscardMark - 1);
  m_pt35Matchers[1].SetHex("0x1B|0x21");
  m_pt35Matchers[2].SetHex("0x1d|0x4c");
  m_pt35Matchers[3].SetHex("0x1d|0x21");
  m_pt35Matchers[4].SetHex("0x1b|0x45|0x31");
  m_pt35Matchers[5].SetHex("0x1b|0x45|0x30");
  m_pt35Skip = false;
  m_pt39Matchers[0].SetHex("0x1B|0x33|0x50");
  m_pt39Matchers[1].SetHex("0x1B|0x21|0x21");
  m_pt39Matchers[2].SetHex("0x27|0x50");
  static constexpr char kPt39DiscardMark[] = "A1C00";
  m_pt39Matchers[3].Init(kPt39DiscardMark, sizeof kPt39DiscardMark - 1);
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
  if (c == 0x00) return true;
  if (c == kBel) {
    ClearLine();
    return true;
  }
  if (m_lineLength >= kLineSize) m_lineLength = 0;
  m_line[m_lineLength] = '\0';
  if (m_lineLength == 0) return true;
  if (oemToAnsi) OemToCharA(m_line, m_line);
  TrimLine(false);
  EmitLine(std::string(m_line, static_cast<size_t>(m_lineLength)));
  ClearLine();
  return true;
}

bool CFilter::AddCharUntil(unsigned char c, unsigned char terminator,
                           bool oemToAnsi, bool trim) {
  StoreByte(c);
  if (c != terminator) {
    ++m_lineLength;
    return false;
  }
  m_line[m_lineLength] = '\0';
  if (m_lineLength != 0) {
    if (oemToAnsi) OemToCharA(m_line, m_line);
    if (trim) TrimLine(true);
    EmitLine(LineText());
    ClearLine();
  }
  return true;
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
}

void CFilter::EmitLine(std::string line) {
  const std::string::size_type last = line.find_last_not_of(kBlank);
  if (last != std::string::npos) line.erase(last + 1);
  if (line.empty()) return;
  if (m_dosToWindows) OemToCharBuffA(line.data(), line.data(), line.size());
  OutputLine(line);
}

void CFilter::ClearLine() {
  // Only the bytes below m_lineHigh can be other than NUL.
  std::memset(m_line, 0, static_cast<size_t>(m_lineHigh));
  m_lineHigh = 0;
  m_lineLength = 0;
}

bool CFilter::LineBufferConsistent() const {
  if (m_lineHigh < 0 || m_lineHigh > kLineSize) return false;
  if (m_lineLength < 0 || m_lineLength > kLineSize) return false;
  for (int i = m_lineHigh; i <= kLineSize; ++i) {
    if (m_line[i] != '\0') return false;
  }
  return true;
}

bool CFilter::StripMatch(CPatStr& matcher, unsigned char c) {
  if (!matcher.Step(c)) return false;
  m_lineLength -= matcher.Length();
  if (m_lineLength < 0) m_lineLength = 0;
  m_line[m_lineLength] = '\0';
  return true;
}

void CFilter::FeedPlain(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) AddChar(data[i], false);
}

void CFilter::FeedOemToAnsi(const unsigned char* data, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i) AddChar(data[i], true);
}
