// Conversion between the ANSI code page of the engines' text (Windows-1251)
// and UTF-8, for the Qt shells at their edges: bytes -> UTF-8 for display,
// UTF-8 -> bytes when text typed or pasted by the user goes to an engine or
// the registry. The characters are CodePages': every byte has one (0x98 is
// U+0098), so Utf8ToAnsi(AnsiToUtf8(b)) == b for any bytes b, control
// bytes included.
#ifndef POSBRIDGE_PLATFORM_TEXT_ANSITEXT_H_
#define POSBRIDGE_PLATFORM_TEXT_ANSITEXT_H_

#include <string>
#include <string_view>

namespace platform {

std::string AnsiToUtf8(std::string_view ansi);
// A character that 1251 lacks becomes '?', and so does each malformed
// UTF-8 sequence (its longest start that could have gone on, or one byte).
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_TEXT_ANSITEXT_H_
