// ShellWord: a word as a POSIX shell reads it back, for the commands the
// programs print for their user to copy (the registration command, the
// command that starts a program under a virtual display).
#ifndef POSBRIDGE_PLATFORM_SHELLWORD_H_
#define POSBRIDGE_PLATFORM_SHELLWORD_H_

#include <string>
#include <string_view>

namespace platform {

// `word` as it is when it holds nothing the shell treats specially, else in
// single quotes (a quote inside as '\'').
std::string ShellWord(std::string_view word);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_SHELLWORD_H_
