/*
 * Tests case-insensitive find and replace on the sample receipt and on short strings. Cyrillic
 * literals go from UTF-8 to the ANSI code page first, because the functions compare bytes.
 */
#include "designer/ByteSearch.h"

#include <gtest/gtest.h>

#include "designer/SampleReceipt.h"
#include "platform/text/AnsiText.h"

namespace {

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsi(utf8); }

TEST(ByteSearchTest, FindIgnoresCaseOfLatinAndCyrillicFromTheStart) {
  const std::string& receipt = SampleReceipt::Text();
  struct Case {
    std::string find;
    std::optional<size_t> at;
  };
  // The expected offset comes from an exact-case search, so every mixed-case find must land on
  // that same byte.
  const size_t itogo = receipt.find(Ansi("Итого"));
  ASSERT_NE(itogo, std::string::npos);
  const Case cases[] = {
      {Ansi("итого"), itogo},
      {Ansi("ИТОГО К ОПЛАТЕ"), itogo},
      {"AMARETTO", receipt.find("Amaretto")},
      {"----", receipt.find("----")},  // the first of several
      {"\r\n\r\n", receipt.find("\r\n\r\n")},
      {Ansi("нет такого"), std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ByteSearch::FindNoCase(receipt, c.find), c.at) << c.find;
}

TEST(ByteSearchTest, ReplaceChangesEveryOccurrenceAtOnce) {
  struct Case {
    std::string text, find, replacement, result;
  };
  // Each case lists the text, find, replacement and expected result. In "1.0\r\n1.0" only the
  // first ".0" is replaced, because no CR LF follows the second.
  const Case cases[] = {
      {"a-b-A-c", "a", "X", "X-b-X-c"},
      {"aaaa", "aa", "a", "aa"},  // occurrences do not overlap
      {Ansi("Блюдо блюдо БЛЮДО"), Ansi("блюдо"), "(?P<dish>.+)",
       "(?P<dish>.+) (?P<dish>.+) (?P<dish>.+)"},
      {"abc", "", "x", "abc"},
      {"abc", "zz", "x", "abc"},
      {"abc", "abc", "", ""},
      {"1.0\r\n1.0", ".0\r\n", "+", "1+1.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ByteSearch::ReplaceAllNoCase(c.text, c.find, c.replacement), c.result) << c.text;
  }
}

}  // namespace
