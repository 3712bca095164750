#include "fiscal/VRFiskDataSome.h"

#include <charconv>

#include "fiscal/FiskNumberText.h"

namespace {

// The element whose value is the command code, written in decimal.
constexpr std::string_view kFunctionNumberTag = "FunctionNumber";
constexpr int kHexBase = 16;
// Room for a formatted date or time and its NUL.
constexpr int kPairsBufferSize = 30;

// Where an element line goes: straight into an output stream's buffer, or
// onto the end of a string.
template <class CharT, class Traits>
struct StreamSink {
  std::basic_streambuf<CharT, Traits>& buffer;
  void operator()(std::basic_string_view<CharT, Traits> piece) const {
    buffer.sputn(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
};

template <class CharT, class Traits>
struct StringSink {
  std::basic_string<CharT, Traits>& text;
  void operator()(std::basic_string_view<CharT, Traits> piece) const { text.append(piece); }
};

// The element line of a field whose text is `value`.
template <class CharT, class Traits, class Sink>
void PutElement(Sink put, std::basic_string_view<CharT, Traits> tag,
                std::basic_string_view<CharT, Traits> value, int precision) {
  put("  <");
  put(tag);
  put(">");
  if (tag == kFunctionNumberTag) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), ReadInteger(value, kHexBase)).ptr;
    put({digits, static_cast<size_t>(end - digits)});
  } else if (precision >= 0) {
    put(FixedText(ReadDecimal(value), precision).View());
  } else {
    put(value);
  }
  put("</");
  put(tag);
  put(">\r\n");
}

}  // namespace

template <class CharT, class Traits>
auto VRFiskDataSome<CharT, Traits>::WriteElement(ostream_type& out, view_type tag,
                                                 int precision) const -> ostream_type& {
  // The text up to its first NUL: fixed-width fields keep their NUL fill.
  PutElement<CharT, Traits>(StreamSink<CharT, Traits>{*out.rdbuf()},
                            m_name.empty() ? tag : view_type(m_name),
                            view_type(m_value.c_str()), precision);
  return out;
}

template <class CharT, class Traits>
void VRFiskDataSome<CharT, Traits>::AppendElement(string_type& out, view_type tag,
                                                  int precision) const {
  PutElement<CharT, Traits>(StringSink<CharT, Traits>{out},
                            m_name.empty() ? tag : view_type(m_name),
                            view_type(m_value.c_str()), precision);
}

template <class CharT, class Traits>
bool VRFiskDataSome<CharT, Traits>::FormatPairs(int digits, CharT separator) {
  if (m_value.size() < static_cast<size_t>(digits)) return false;
  for (int i = 0; i < digits; ++i) {
    if (m_value[i] < '0' || m_value[i] > '9') return false;
  }
  char buffer[kPairsBufferSize] = {};
  InsertSeparators(view_type(m_value).substr(0, static_cast<size_t>(digits)), buffer,
                   kPairsBufferSize - 1, separator);
  m_value = buffer;
  return true;
}

template class VRFiskDataSome<char, std::char_traits<char>>;

void InsertSeparators(std::string_view text, char* buffer, int maxLength, char separator) {
  int n = 0;
  for (size_t i = 0; i < text.size() && n < maxLength; ++i) {
    if (i % 2 == 0 && i != 0) {
      buffer[n++] = separator;
      if (n == maxLength) break;
    }
    buffer[n++] = text[i];
  }
}
