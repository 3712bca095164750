#include "platform/text/AnsiText.h"

#include <optional>

#include "platform/text/CodePages.h"

namespace platform {
namespace {

constexpr char kMissing = '?';

void AppendUtf8(char32_t cp, std::string& out) {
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

// The code point of the UTF-8 sequence at text[i], advancing i past it.
// None for a malformed sequence (overlong, a surrogate, past U+10FFFF, cut
// short), which i then passes: the bytes that could have begun a valid
// sequence, or the one byte that could not.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& i) {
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

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  const CodePages& pages = CodePages::Get();
  std::string out;
  out.reserve(ansi.size() * 2);
  for (const char c : ansi) AppendUtf8(pages.AnsiCodePoint(static_cast<unsigned char>(c)), out);
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  const CodePages& pages = CodePages::Get();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> cp = NextCodePoint(utf8, i);
    const std::optional<unsigned char> byte = cp ? pages.AnsiByte(*cp) : std::nullopt;
    out += byte ? static_cast<char>(*byte) : kMissing;
  }
  return out;
}

}  // namespace platform
