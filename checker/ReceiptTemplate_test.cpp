/*
 * Checks the exact bytes of the macro expansions, that expanding is case-sensitive and idempotent,
 * and how template lines are counted.
 */
#include "checker/ReceiptTemplate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes the bytes as two-digit uppercase hex separated by blanks. buf holds two digits, a blank
// and the NUL.
std::string Hex(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof(buf), "%02X ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(ReceiptTemplate, MacroReplacementBytes) {
  std::string number = "[%number%]";
  ReceiptTemplate::ExpandMacros(number);
  EXPECT_EQ(number, "[0-9\\., ]");

  std::string chars = "[%char%]";
  ReceiptTemplate::ExpandMacros(chars);
  // 33 is the 31 bytes of the class plus the two brackets.
  ASSERT_EQ(chars.size(), 33u);
  EXPECT_EQ(Hex(chars.substr(1, 31)),
            "28 29 C0 2D DF E0 2D FF 61 2D 7A 41 2D 5A 30 2D 39 22 27 5C 2E 5C 2A 26 2F B9 "
            "25 2C 20 5C 2D");
}

TEST(ReceiptTemplate, OnlyLowerCaseWordsAreMacrosAndExpandingTwiceChangesNothing) {
  std::string text = "[%CHAR%][%Number%][%char%]+ [%number%]{3}";
  ReceiptTemplate::ExpandMacros(text);
  // Only the lowercase words expand, so "[(" is where the expanded class begins.
  EXPECT_EQ(text.substr(0, 20), "[%CHAR%][%Number%][(");
  const std::string once = text;
  ReceiptTemplate::ExpandMacros(text);
  EXPECT_EQ(text, once);
}

TEST(ReceiptTemplate, LineCountIsOnePlusLineFeeds) {
  const struct {
    const char* text;
    unsigned lines;
  } cases[] = {{"", 1}, {"a", 1}, {"a\r\nb", 2}, {"a\n", 2}, {"a\rb", 1}, {"\n\n\n", 4}};
  for (const auto& c : cases) EXPECT_EQ(ReceiptTemplate::CountLines(c.text), c.lines) << c.text;
}

}  // namespace
