#include "engine/CFilter.h"

#include <cstring>

#include "platform/CodePages.h"

namespace {

constexpr char kBlank = ' ';
constexpr unsigned char kBel = 0x07;
constexpr size_t kFieldReserve = 1024;

}  // namespace

CFilter::CFilter() {
  std::memset(m_line, 0, sizeof(m_line));
  m_field.reserve(kFieldReserve);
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
  m_etxArmed = false;

  // Cash event-log feed (9).

  // Line feeds with escape cutting (29..32, 35, 39).

  // Section and bracket feeds (33, 34, 37, 40, 41, 45).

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
