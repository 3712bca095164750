/*
 * Converts 1251 bytes to UTF-8 and back, one character at a time, through the code points
 * CodePages holds for each byte.
 */
#include "platform/text/AnsiText.h"

#include <optional>

#include "platform/text/CodePages.h"
#include "platform/text/Utf8.h"

namespace platform {
namespace {

constexpr char kMissing = '?';

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  const CodePages& pages = CodePages::Get();
  std::string out;
  // Cyrillic needs two bytes each (0xC0 becomes D0 90), but signs like 0x88 need three, so this
  // only sizes the start.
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
