/*
 * Implements reading and writing of Msg lines. FromString cuts the line at its first NUL, takes
 * three "|"-separated parts and hands the rest to ParseParams. ToString and ParamsToString rebuild
 * the text into the one m_text buffer, reserved at construction, and return a pointer into it.
 */
#include "viewer/Msg.h"

namespace {
constexpr size_t kReservedText = 1024;
constexpr char kPartSeparator = '|';
}  // namespace

Msg::Msg() { m_text.reserve(kReservedText); }

Msg::~Msg() = default;

void Msg::FromString(std::string line) {
  // find returns npos when there is no NUL, and min then keeps the whole line.
  line.resize(std::min(line.size(), line.find('\0')));
  m_params.clear();
  m_part1.clear();
  m_part2.clear();
  m_part3.clear();
  std::string* parts[] = {&m_part1, &m_part2, &m_part3};
  size_t pos = 0;
  for (std::string* part : parts) {
    // Skipping every '|' from pos treats runs of bars, and bars in front, as one separator, so an
    // empty part is never stored.
    const size_t begin = line.find_first_not_of(kPartSeparator, pos);
    if (begin == std::string::npos) return;
    const size_t end = line.find(kPartSeparator, begin);
    part->assign(line, begin, end == std::string::npos ? std::string::npos : end - begin);
    if (end == std::string::npos) return;
    pos = end + 1;
  }
  // A line that ends right after the third part's bar has no parameter list, and m_params stays
  // empty.
  if (pos >= line.size()) return;
  ParseParams(line.substr(pos), m_params);
}

void Msg::ParseParams(std::string text, Params& params) {
  size_t q = 0;
  while (true) {
    const size_t lt = text.find('<', q);
    if (lt == std::string::npos) return;
    // The key is everything from q up to the '<', blanks and any stray text included: in
    // "a<x>,y>,b<z>" the second key is "y>,b".
    std::string key = text.substr(q, lt - q);
    const size_t end = text.find(">,", lt + 1);
    if (end != std::string::npos) {
      params[std::move(key)] = text.substr(lt + 1, end - lt - 1);
      q = end + 2;
      continue;
    }
    // The last entry's closing ">" is taken to be the text's last byte.
    const size_t valueEnd = text.size() - 1;
    // Trace: for "Summa<10", lt is 5 and valueEnd is 7, so the value is the one byte "1". For
    // "k<", valueEnd equals lt and the value is empty.
    params[std::move(key)] = valueEnd > lt ? text.substr(lt + 1, valueEnd - lt - 1) : std::string();
    return;
  }
}

const char* Msg::ToString() {
  // Each call overwrites m_text, so a pointer returned earlier now sees the new text.
  m_text.assign(m_part1);
  m_text += kPartSeparator;
  m_text += m_part2;
  m_text += kPartSeparator;
  m_text += m_part3;
  if (!m_params.empty()) {
    m_text += kPartSeparator;
    AppendParams();
  }
  return m_text.c_str();
}

const char* Msg::ParamsToString() {
  m_text.clear();
  AppendParams();
  return m_text.c_str();
}

void Msg::AppendParams() {
  bool first = true;
  for (const auto& [key, value] : m_params) {
    if (!first) m_text += ',';
    first = false;
    m_text += key;
    m_text += '<';
    m_text += value;
    m_text += '>';
  }
}
