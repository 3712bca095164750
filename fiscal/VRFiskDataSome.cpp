#include "fiscal/VRFiskDataSome.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "fiscal/FiskNumberText.h"

namespace {

// The element whose value is the command code, written in decimal.
constexpr char kFunctionNumberTag[] = "FunctionNumber";
constexpr int kHexBase = 16;
// Room for a formatted date or time and its NUL.
constexpr int kPairsBufferSize = 30;

}  // namespace

template <class CharT, class Traits>
auto VRFiskDataSome<CharT, Traits>::WriteElement(ostream_type& out, string_type tag,
                                                 int precision) const -> ostream_type& {
  if (!m_name.empty()) tag = m_name;
  // The text up to its first NUL: fixed-width fields keep their NUL fill.
  const std::basic_string_view<CharT, Traits> text(m_value.c_str());
  // Straight into the stream's buffer: the block stream is in memory.
  std::basic_streambuf<CharT, Traits>& sink = *out.rdbuf();
  const auto put = [&sink](std::basic_string_view<CharT, Traits> piece) {
    sink.sputn(piece.data(), static_cast<std::streamsize>(piece.size()));
  };
  put("  <");
  put(tag);
  put(">");
  if (tag == kFunctionNumberTag) {
    put(std::to_string(ReadInteger(text, kHexBase)));
  } else if (precision >= 0) {
    put(FormatFixed(ReadDecimal(text), precision));
  } else {
    put(text);
  }
  put("</");
  put(tag);
  put(">\r\n");
  return out;
}

template <class CharT, class Traits>
bool VRFiskDataSome<CharT, Traits>::NextChar(istream_type& in, CharT& c) {
  const typename Traits::int_type next = in.peek();
  if (Traits::eq_int_type(next, Traits::eof())) return false;
  if (Traits::to_char_type(next) == kEnd) return false;
  in.get(c);
  return c != kSeparator;
}

template <class CharT, class Traits>
std::streamsize VRFiskDataSome<CharT, Traits>::ReadFixed(istream_type& in,
                                                         std::streamsize width) {
  in.read(m_value.data(), std::min(width, static_cast<std::streamsize>(m_value.size())));
  return in.gcount();
}

template <class CharT, class Traits>
bool VRFiskDataSome<CharT, Traits>::FormatPairs(int digits, CharT separator) {
  if (m_value.size() < static_cast<size_t>(digits)) return false;
  for (int i = 0; i < digits; ++i) {
    if (m_value[i] < '0' || m_value[i] > '9') return false;
  }
  char buffer[kPairsBufferSize] = {};
  InsertSeparators(m_value.substr(0, static_cast<size_t>(digits)), buffer, kPairsBufferSize - 1,
                   separator);
  m_value = buffer;
  return true;
}

template class VRFiskDataSome<char, std::char_traits<char>>;

void InsertSeparators(const std::string& text, char* buffer, int maxLength, char separator) {
  std::string out;
  out.reserve(text.size() * 3 / 2 + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (i % 2 == 0 && i != 0) out += separator;
    out += text[i];
  }
  const size_t n = maxLength < 0 ? 0 : std::min(out.size(), static_cast<size_t>(maxLength));
  std::memcpy(buffer, out.data(), n);
}
