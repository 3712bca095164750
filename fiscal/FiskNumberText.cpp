/*
 * Reads and writes the numbers of packet fields with its own scanning and
 * std::from_chars/to_chars, so no locale setting changes the result. ReadDecimal finds the longest
 * decimal prefix itself and gives only that span to from_chars. ReadInteger adds up digits one by
 * one and clamps. FixedText writes fixed notation into its own buffer, and FormatFixed copies that
 * text into a string.
 */
#include "fiscal/FiskNumberText.h"

#include <charconv>
#include <climits>
#include <string>

#include <locale.h>
#include <stdlib.h>

namespace {

bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is above any base, so a character that is neither a digit nor a letter ends the digits in
  // ReadInteger.
  return 99;
}

// Index of the first character after leading white space.
size_t SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

// Index just past the run of decimal digits starting at i.
size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

}  // namespace

double ReadDecimal(std::string_view text) {
  size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const size_t number = i;  // from_chars takes no '+'
  size_t end = SkipDigits(text, i);
  bool digits = end > i;
  // A fraction may stand alone: ".5" counts as digits, but "." has none and gives 0.
  if (end < text.size() && text[end] == '.') {
    const size_t fraction = SkipDigits(text, end + 1);
    digits = digits || fraction > end + 1;
    end = fraction;
  }
  if (!digits) return 0;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t e = end + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    const size_t exponent = SkipDigits(text, e);
    if (exponent > e) end = exponent;  // an exponent without digits is not read
  }
  double value = 0;
  const char* first = text.data() + number;
  // from_chars parses from after the sign up to end, so its result covers exactly the scanned
  // prefix; the sign is applied at the return.
  const std::from_chars_result r = std::from_chars(first, text.data() + end, value);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of double: infinity or 0, as the C library gives.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // The fixed C locale makes strtod_l read '.' as the decimal point; the string copy gives it
    // the terminating NUL it needs.
    value = strtod_l(std::string(first, text.data() + end).c_str(), nullptr, c_locale);
  }
  return negative ? -value : value;
}

long ReadInteger(std::string_view text, int base) {
  size_t i = SkipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulated as a negative number, so LONG_MIN is reached exactly.
  long value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) break;
    // value * base - digit must not go below LONG_MIN; comparing against (LONG_MIN + digit) / base
    // tests that without overflowing.
    if (value < (LONG_MIN + digit) / base) {
      return negative ? LONG_MIN : LONG_MAX;
    }
    value = value * base - digit;
  }
  if (negative) return value;
  return value == LONG_MIN ? LONG_MAX : -value;
}

std::string FormatFixed(double value, int decimals) {
  return std::string(FixedText(value, decimals).View());
}

FixedText::FixedText(double value, int decimals) {
  // Up to kShortDecimals decimals fit buffer_ with the integral digits, sign and point, so nothing
  // is allocated; 1e300 at 2 decimals takes 304 characters.
  if (decimals <= kShortDecimals) {
    const std::to_chars_result r = std::to_chars(buffer_, buffer_ + sizeof(buffer_), value,
                                                 std::chars_format::fixed, decimals);
    data_ = buffer_;
    size_ = static_cast<size_t>(r.ptr - buffer_);
    return;
  }
  // More decimals size long_ for the widest case, then trim it to what to_chars wrote.
  long_.resize(kMaxIntegral + 2 + static_cast<size_t>(decimals));
  const std::to_chars_result r = std::to_chars(long_.data(), long_.data() + long_.size(), value,
                                               std::chars_format::fixed, decimals);
  long_.resize(static_cast<size_t>(r.ptr - long_.data()));
  data_ = long_.data();
  size_ = long_.size();
}
