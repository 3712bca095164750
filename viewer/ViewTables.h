// The records of the view configuration (what LoadViewConfig fills and the
// rendering reads), the text format applied to a value, and the one number
// reader both use.
#ifndef POSBRIDGE_VIEWER_VIEWTABLES_H_
#define POSBRIDGE_VIEWER_VIEWTABLES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The database action a function number stands for (sections PROLOG, BODY,
// EPILOG).
enum DbAction : int { DB_PROLOG = 0, DB_BODY = 1, DB_EPILOG = 2 };

enum TextAlign : int { ALIGN_NONE = -1, ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTER = 2 };

enum LetterCase : int { CASE_NONE = -1, CASE_UPPER = 0, CASE_LOWER = 1 };

// How a value is put into a title line (section PARAM_TEXT_FORMAT).
struct TextFormat {
  // Widest padding applied, whatever width asks for: a title line is read
  // into 1023 characters, and no value is worth padding further.
  static constexpr int kMaxPadding = 1023;

  int width = 0;  // characters to pad to; a negative width leaves values as they are
  int align = ALIGN_NONE;
  int letterCase = CASE_NONE;

  bool operator==(const TextFormat&) const = default;

  // The value formatted: padded or cut by align and width (lengths count
  // bytes; padding stops at kMaxPadding), then upper- or lower-cased in
  // Windows-1251.
  std::string Apply(std::string_view value) const;
};

// The title template lines of one title section, in file order, held once
// however many function numbers its header names.
using TitleLines = std::vector<std::string>;

// What one function number takes from one title section: each line of the
// section `repeat` times in a row (a header that names the number n times
// gives it every line n times). Two runs are equal when their lines and
// repeats are, wherever the lines are held.
struct TitleRun {
  std::shared_ptr<const TitleLines> lines;
  size_t repeat = 1;

  bool operator==(const TitleRun& other) const;
};

// A watched field (section PROLOG_EVENT_PARAM): a change of its value
// starts a new transaction set.
struct EventParam {
  int lastValue = 0;
  std::string message;

  bool operator==(const EventParam&) const = default;
};

// The white space of the C library (blank, tab, CR, LF, VT, FF).
inline constexpr char kWhiteSpace[] = " \t\r\n\v\f";

// `text` without the white space at its two ends.
std::string_view TrimWhiteSpace(std::string_view text);

// atol as the 32-bit platform has it: leading white space (blank, tab, CR,
// LF, VT, FF) skipped, an optional sign, the decimal digits up to the first
// other character; 0 without digits; saturated to the 32-bit range.
int Atol(std::string_view text);

#endif  // POSBRIDGE_VIEWER_VIEWTABLES_H_
