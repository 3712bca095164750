/*
 * Checks, case by case, that only CR LF separates EditText lines and what text AppendLine and
 * InsertLine leave.
 */
#include "viewer/EditText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EditText, LinesAreSeparatedByCrLfOnly) {
  const struct {
    std::string text;
    long lines;
    long lastIndex;
    long lastLength;
  } cases[] = {
      {"", 1, 0, 0},
      {"ab", 1, 0, 2},
      {"ab\r\n", 2, 4, 0},
      {"a\nb\rc", 1, 0, 5},
      {"a\r\n\r\nbcd", 3, 5, 3},
  };
  // For each text the last line's index and length are checked, and one past the last line must
  // give -1. In "a\nb\rc" the lone LF and CR are text, so there is one line of 5 bytes.
  for (const auto& c : cases) {
    const EditText edit(c.text);
    EXPECT_EQ(edit.GetLineCount(), c.lines) << c.text;
    EXPECT_EQ(edit.LineIndex(c.lines - 1), c.lastIndex) << c.text;
    EXPECT_EQ(edit.LineIndex(c.lines), -1) << c.text;
    EXPECT_EQ(edit.LineLength(c.lastIndex), c.lastLength) << c.text;
  }
}

// In the "x\n" case the LF alone is not a break, so the last line "x\n" is not empty and
// AppendLine adds CR LF and then the text.
TEST(EditText, AppendLine) {
  const struct {
    std::string before;
    std::string text;
    std::string after;
  } cases[] = {
      {"", "a", "a\r\n"},
      {"x", "a", "x\r\na"},
      {"x\r\n", "a", "x\r\na\r\n"},
      {"a\r\nb", "c", "a\r\nb\r\nc"},
      {"", "b\r\n", "b\r\n\r\n"},
      {"x\n", "a", "x\n\r\na"},
      {"x\r\n", "", "x\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EditText edit(c.before);
    AppendLine(edit, c.text);
    EXPECT_EQ(edit.Text(), c.after) << c.before << "|" << c.text;
  }
}

TEST(EditText, InsertLine) {
  const struct {
    std::string before;
    long line;
    std::string after;
  } cases[] = {
      {"a\r\nb", -1, "a\r\nb"},
      {"a\r\nb", 0, "T\r\na\r\nb"},
      {"a\r\nb", 1, "a\r\nT\r\nb"},
      {"a\r\nb", 2, "a\r\nb\r\nT"},  // behind the last line
      {"a\r\nb", 3, "a\r\nb"},       // two past the end
      {"a\r\n", 1, "a\r\nT\r\n"},
      {"a\r\n", 2, "a\r\n"},         // the line before is empty
      {"", 0, "T\r\n"},
  };
  for (const auto& c : cases) {
    EditText edit(c.before);
    InsertLine(edit, c.line, "T");
    EXPECT_EQ(edit.Text(), c.after) << c.before << " line " << c.line;
  }
}

}  // namespace
