// Numbers read from and written to the text of fiscal packet fields, with
// the classic locale's rules whatever the process locale is: leading white
// space skipped, the longest leading part that forms a number taken, 0 when
// there is none; '.' is the decimal point.
#ifndef POSBRIDGE_FISCAL_FISKNUMBERTEXT_H_
#define POSBRIDGE_FISCAL_FISKNUMBERTEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

// A decimal floating-point number: sign, digits, an optional fraction and
// an optional exponent ("12.5x" -> 12.5, "x" -> 0). Only decimal notation
// is read: "inf", "nan" and hexadecimal forms give 0.
double ReadDecimal(std::string_view text);

// An integer in `base` (10 or 16, digits of either case): sign and digits
// ("3G" -> 3 in base 16); clamped to the range of long.
long ReadInteger(std::string_view text, int base);

// `value` in fixed notation with exactly `decimals` decimals ("12.50").
std::string FormatFixed(double value, int decimals);

// The same text, held in the object itself for the common widths, so that
// formatting allocates nothing.
class FixedText {
 public:
  FixedText(double value, int decimals);
  FixedText(const FixedText&) = delete;
  FixedText& operator=(const FixedText&) = delete;

  std::string_view View() const { return {data_, size_}; }

 private:
  // The largest double has 309 integral digits.
  static constexpr int kMaxIntegral = 310;
  static constexpr int kShortDecimals = 64;

  char buffer_[kMaxIntegral + 2 + kShortDecimals];
  std::string long_;  // for more than kShortDecimals decimals
  const char* data_;
  size_t size_;
};

#endif  // POSBRIDGE_FISCAL_FISKNUMBERTEXT_H_
