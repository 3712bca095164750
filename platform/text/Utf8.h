// UTF-8 one code point at a time, for the converters between 1251 text and
// Unicode (AnsiText, the viewer's AnsiCodec): one reading of a sequence,
// so that every converter takes and refuses the same ones.
#ifndef POSBRIDGE_PLATFORM_TEXT_UTF8_H_
#define POSBRIDGE_PLATFORM_TEXT_UTF8_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 of a code point of the BMP to `out`.
inline void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The code point of the UTF-8 sequence at text[i] (i < text.size()),
// advancing i past it. None for a malformed sequence (overlong, a
// surrogate, past U+10FFFF, cut short), which i then passes: the bytes that
// could have begun a valid sequence, or the one byte that could not.
inline std::optional<char32_t> NextCodePoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  char32_t cp = 0;
  unsigned char low = 0x80;  // the range of the byte after the lead
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++i;
    return std::nullopt;
  }
  size_t taken = 1;
  for (; taken < length && i + taken < text.size(); ++taken) {
    const auto c = static_cast<unsigned char>(text[i + taken]);
    if (c < low || c > high) break;
    cp = cp << 6 | (c & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  i += taken;
  if (taken < length) return std::nullopt;
  return cp;
}

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_TEXT_UTF8_H_
