/*
 * Quotes a word so a POSIX shell reads it back unchanged: plain words pass through, and anything
 * else goes in single quotes, with each inner quote as '\'' (it's becomes 'it'\''s').
 */
#include "platform/ShellWord.h"

namespace platform {

std::string ShellWord(std::string_view word) {
  constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=.,/:@%";
  // An empty word falls through and becomes '', so it still counts as one argument.
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace platform
