// Numbers read from and written to the text of fiscal packet fields, with
// the classic locale's rules whatever the process locale is: leading white
// space skipped, the longest leading part that forms a number taken, 0 when
// there is none; '.' is the decimal point.
#ifndef POSBRIDGE_FISCAL_FISKNUMBERTEXT_H_
#define POSBRIDGE_FISCAL_FISKNUMBERTEXT_H_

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

#endif  // POSBRIDGE_FISCAL_FISKNUMBERTEXT_H_
