#include "engine/CPatStr.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

const char kHexDelimiters[] = "|,;";

// One token of a hex spec to a byte: strtol base 16 (white space, sign and
// "0x" accepted, 0 when there are no digits), clamped to the 32-bit signed
// range, then its low 8 bits.
unsigned char HexTokenToByte(const std::string& token) {
  long long value = std::strtoll(token.c_str(), nullptr, 16);
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<unsigned char>(static_cast<unsigned>(value) & 0xFFu);
}

}  // namespace

void CPatStr::Init(const char* bytes, int length) {
  m_table.reset();
  m_length = 0;
  if (length <= 0 || length > kMaxLength) {
    m_state = 0;
    return;
  }
  // make_unique zeroes the table: every entry not set below sends the
  // matcher back to state 0.
  m_table = std::make_unique<unsigned char[]>(static_cast<size_t>(256) * length);
  m_length = length;
  for (int i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    m_table[static_cast<size_t>(c) * length + i] = static_cast<unsigned char>(i + 1);
  }
  if (m_state >= m_length) m_state = 0;
}

void CPatStr::SetHex(const std::string& spec) {
  std::deque<std::string> tokens;
  Split(spec, tokens, kHexDelimiters);
  if (tokens.empty()) return;
  std::vector<char> bytes;
  bytes.reserve(tokens.size());
  for (const std::string& token : tokens) {
    bytes.push_back(static_cast<char>(HexTokenToByte(token)));
  }
  Init(bytes.data(), static_cast<int>(bytes.size()));
}

void CPatStr::Split(const std::string& text, std::deque<std::string>& tokens,
                    const std::string& delimiters) {
  std::string::size_type begin = text.find_first_not_of(delimiters);
  while (begin != std::string::npos) {
    const std::string::size_type end = text.find_first_of(delimiters, begin);
    if (end == std::string::npos) {
      tokens.push_back(text.substr(begin));
      return;
    }
    tokens.push_back(text.substr(begin, end - begin));
    begin = text.find_first_not_of(delimiters, end);
  }
}
