// Conversion between the ANSI code page of the engines' text (Windows-1251)
// and UTF-8, for the Qt shells at their edges: bytes -> UTF-8 for display,
// UTF-8 -> bytes when text typed by the user goes to an engine or the
// registry.
#ifndef POSBRIDGE_PLATFORM_TEXT_ANSITEXT_H_
#define POSBRIDGE_PLATFORM_TEXT_ANSITEXT_H_

#include <string>
#include <string_view>

namespace platform {

// Every 1251 byte has a character; the one unassigned byte (0x98) becomes
// U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);
// A character that 1251 lacks, or a byte that is not valid UTF-8, becomes
// '?'.
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_TEXT_ANSITEXT_H_
