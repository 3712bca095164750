/*
 * Expands the two template macros and counts the lines a template spans.
 */
#include "checker/ReceiptTemplate.h"

#include <algorithm>

namespace {

void ReplaceAll(std::string& text, std::string_view word, std::string_view replacement) {
  for (size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + replacement.size())) {
    text.replace(at, word.size(), replacement);
  }
}

}  // namespace

void ReceiptTemplate::ExpandMacros(std::string& text) {
  ReplaceAll(text, kCharMacro, kCharClass);
  ReplaceAll(text, kNumberMacro, kNumberClass);
}

unsigned ReceiptTemplate::CountLines(const std::string& text) {
  return 1 + static_cast<unsigned>(std::count(text.begin(), text.end(), '\n'));
}
