#include "engine/CFilter.h"

#include <cstring>

#include "platform/CodePages.h"

namespace {

constexpr char kBlank = ' ';
constexpr unsigned char kBel = 0x07;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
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
  m_pt2Start.Init("\x1B\x63\x30\x02", 4);
  m_pt2EscD1.Init("\x1B\x64\x01", 3);
  m_pt2EscD4.Init("\x1B\x64\x04", 3);
  m_pt2EscM.Init("\x1B\x6D", 2);
  m_pt2UserOn.Init("\x1B\x25\x01", 3);
  m_pt2UserOff.Init("\x1B\x25\x00", 3);
  m_pt2Collecting = 0;
  m_pt2MapStart = 0;
  m_pt2MapEnd = 0;
  m_pt3Off.Init("\x1B\x3D\x02", 3);
  m_pt3On.Init("\x1B\x3D\x01", 3);
  m_pt3Collecting = 1;

  // Collecting and armed feeds (4, 6, 8, 11).
  m_pt4TextMode = 1;
  m_pt6Arm.Init("\x21\x23\x32", 3);
  m_pt6Armed = false;
  m_pt6Start.Init("\x2F\x03\x0A", 3);
  m_pt6Stop.Init("\x1B\x64\x0A", 3);
  m_pt6Collecting = false;
  m_pt6EscBang.Init("\x1B\x21", 2);
  m_pt6EscD.Init("\x1B\x64", 2);
  m_pt8SkipToEol = false;
  m_pt8Started = false;
  m_pt8Skip.Init("\x1B\x63\x30\x01", 4);
  m_pt8EscBangBang.Init("\x1B\x21\x21", 3);
  m_pt8EscBang1.Init("\x1B\x21\x01", 3);
  m_pt8EscD.Init("\x1B\x64", 2);
  m_pt8EscStar.Init("\x1B\x2A\x0C\x03\x0C\x30\xC8", 7);
  m_pt11Marker.Init("\x04\x04", 2);
  m_pt11Armed = 0;

  // Scrambled record feed (12).
  m_pt12InRecord = false;
  m_pt12RecordStart.Init("\x1B\x1B", 2);
  m_pt12RecordEnd.Init("\x0D\x0A", 2);

  // Feeds built on AddChar (5, 7, 13, 20).
  m_pt5EscV.Init("\x1B\x76", 2);
  m_pt5EscI.Init("\x1B\x69", 2);
  m_pt5EscBang.Init("\x1B\x21", 2);
  m_pt5EscPct1.Init("\x1B\x25\x01", 3);
  m_pt5EscDollar.Init("\x1B\x24\x8F", 3);
  m_pt5EscStar.Init("\x1B\x2A", 2);
  m_pt5Swemq.Init("@SWEMQ", 6);
  m_pt5SkipToEol = false;
  m_pt7Previous = 0;
  m_pt13ColonCount = 0;
  m_pt20Previous = 0;

  // Escape-filtered line feeds (14..19, 22).
  m_pt14EscBang.Init("\x1B\x21", 2);
  m_pt14EscI.Init("\x1B\x69", 2);
  m_pt15EscBang.Init("\x1B\x21", 2);
  m_pt15EscU.Init("\x1B\x75", 2);
  m_pt15EscV.Init("\x1B\x76", 2);
  m_pt15EscI.Init("\x1B\x69", 2);
  m_pt16EscBangParen.Init("\x1B\x21\x29", 3);
  m_pt16EscBang1.Init("\x1B\x21\x01", 3);
  m_pt16GsR1.Init("\x1D\x72\x31", 3);
  m_pt16EscP.Init("\x1B\x70", 2);
  m_pt16EscR.Init("\x1B\x72", 2);
  m_pt16EscD.Init("\x1B\x64", 2);
  m_pt16GsV1.Init("\x1D\x56\x31", 3);
  m_pt18EscV.Init("\x1B\x76", 2);
  m_pt18EscBang.Init("\x1B\x21", 2);
  m_pt18EscE.Init("\x1B\x45", 2);
  m_pt18EscM.Init("\x1B\x6D", 2);
  m_pt18EscR.Init("\x1B\x72", 2);
  m_pt19EscC0.Init("\x1B\x63\x30", 3);
  m_pt19EscBang.Init("\x1B\x21", 2);
  m_pt19GsB.Init("\x1D\x42", 2);
  m_pt22EscBang.Init("\x1B\x21", 2);
  m_pt22GsB.Init("\x1D\x42", 2);
  m_pt22EscR.Init("\x1B\x72", 2);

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

bool CFilter::AddChar(unsigned char c, bool oemToAnsi) {
  if (c == 0x00) return true;
  if (c == kBel) {
    ClearLine();
    return true;
  }
  if (m_lineLength >= kLineSize) m_lineLength = 0;
  m_line[m_lineLength] = static_cast<char>(c);
  if (c != kLf && c != kCr) {
    ++m_lineLength;
    return false;
  }
  m_line[m_lineLength] = '\0';
  if (m_lineLength == 0) return true;
  if (oemToAnsi) OemToCharA(m_line, m_line);
  TrimLine(false);
  EmitLine(LineText());
  ClearLine();
  return true;
}

bool CFilter::AddCharUntil(unsigned char c, unsigned char terminator,
                           bool oemToAnsi, bool trim) {
  if (m_lineLength >= kLineSize) m_lineLength = 0;
  m_line[m_lineLength] = static_cast<char>(c);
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
  m_lineLength = 0;
  std::memset(m_line, 0, kLineSize);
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
