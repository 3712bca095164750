/*
 * Pins the parse and format rules with tables of inputs. It covers ReadDecimal's prefix reading,
 * including exponents without digits and the forms it does not read, such as "inf" and "0x10",
 * ReadInteger's base-16 reading and its clamping, and FormatFixed's exact decimals.
 */
#include "fiscal/FiskNumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

TEST(FiskNumberText, ReadDecimalTakesTheLongestNumberPrefix) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"12.5x", 12.5}, {" \t-3", -3},  {"+.5", 0.5},    {".", 0},     {"", 0},
      {"1e3", 1000},   {"1e", 1},      {"2E+", 2},      {"1.5e-1", 0.15},
      {"inf", 0},      {"nan", 0},     {"0x10", 0},     {"abc", 0},   {"10,5", 10},
      {"1e-999", 0},   {"-", 0},       {"5.", 5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadDecimal(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(ReadDecimal("1e999")));
}

TEST(FiskNumberText, ReadIntegerStopsAtTheFirstNonDigitAndClamps) {
  EXPECT_EQ(ReadInteger("2A", 16), 42);
  // In base 16, "e3" is 0xE3, the code the command test writes in lower case.
  EXPECT_EQ(ReadInteger("e3", 16), 227);
  EXPECT_EQ(ReadInteger("3G", 16), 3);
  EXPECT_EQ(ReadInteger(" -7x", 10), -7);
  EXPECT_EQ(ReadInteger("1.9", 10), 1);
  EXPECT_EQ(ReadInteger("A", 10), 0);
  EXPECT_EQ(ReadInteger("99999999999999999999999", 10), LONG_MAX);
  EXPECT_EQ(ReadInteger("-99999999999999999999999", 10), LONG_MIN);
}

TEST(FiskNumberText, FormatFixedWritesExactDecimals) {
  EXPECT_EQ(FormatFixed(12.5, 2), "12.50");
  EXPECT_EQ(FormatFixed(3, 0), "3");
  EXPECT_EQ(FormatFixed(-20, 2), "-20.00");
  EXPECT_EQ(FormatFixed(24.95 * 0.2, 2), "4.99");
  // 1e300 has 301 integral digits; with the point and two decimals that makes 304.
  EXPECT_EQ(FormatFixed(1e300, 2).size(), 304u);
}

}  // namespace
