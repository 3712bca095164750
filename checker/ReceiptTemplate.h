// The receipt template language: a template is one PCRE2 pattern (compiled
// with no options and the built-in tables) after two macros are expanded.
// Named groups "(?P<NAME>...)" yield parameters; NAME__1, NAME__2, ... are
// parts of one value NAME. A template of k lines (1 + the number of LF bytes)
// is matched against the last k receipt lines joined with CR LF.
#ifndef POSBRIDGE_CHECKER_RECEIPTTEMPLATE_H_
#define POSBRIDGE_CHECKER_RECEIPTTEMPLATE_H_

#include <string>
#include <string_view>

// The three template lists of a matcher, by role.
enum TemplateSection {
  PROLOG = 0,  // tried outside a receipt; a match opens one
  BODY = 1,    // tried inside a receipt after EPILOG
  EPILOG = 2,  // tried first inside a receipt; a match closes it
};
inline constexpr int kTemplateSectionCount = 3;

class ReceiptTemplate {
 public:
  // Written inside brackets: "[%number%]" is digits, point, comma, blank.
  static constexpr std::string_view kNumberMacro = "%number%";
  static constexpr std::string_view kNumberClass = "0-9\\., ";
  // Written inside brackets: "[%char%]" is brackets, Cyrillic and Latin
  // letters (Windows-1251), digits and some punctuation.
  static constexpr std::string_view kCharMacro = "%char%";
  static constexpr std::string_view kCharClass =
      "()\xC0-\xDF\xE0-\xFF" "a-zA-Z0-9\"'\\.\\*&/\xB9%, \\-";

  // Replaces every "%char%" and then every "%number%" in text. Expanding
  // twice changes nothing: the replacements hold neither word.
  static void ExpandMacros(std::string& text);

  // 1 + the number of LF bytes in text.
  static unsigned CountLines(const std::string& text);
};

#endif  // POSBRIDGE_CHECKER_RECEIPTTEMPLATE_H_
