#include "platform/text/AnsiText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::AnsiToUtf8;
using platform::Utf8ToAnsi;

TEST(AnsiText, CyrillicAndSignsRoundTrip) {
  // А я Ё ё № € and ASCII.
  const std::string ansi = "\xC0 \xFF \xA8 \xB8 \xB9 \x88 ok";
  const std::string utf8 = "\xD0\x90 \xD1\x8F \xD0\x81 \xD1\x91 \xE2\x84\x96 \xE2\x82\xAC ok";
  EXPECT_EQ(AnsiToUtf8(ansi), utf8);
  EXPECT_EQ(Utf8ToAnsi(utf8), ansi);
}

// Control bytes are their control characters, and 0x98, which 1251 leaves
// unassigned, is U+0098: a text holding them comes back byte for byte.
TEST(AnsiText, EveryByteComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(AnsiToUtf8("\x1B" "E\x98"), "\x1B" "E\xC2\x98");
  EXPECT_EQ(Utf8ToAnsi("\x1B" "E\xC2\x98"), "\x1B" "E\x98");
}

TEST(AnsiText, WhatCannotBeCarriedIsAQuestionMark) {
  const struct {
    std::string utf8;
    std::string ansi;
  } cases[] = {
      {"a\xE4\xB8\xAD" "b", "a?b"},           // a CJK character
      {"\xF0\x9F\x98\x80", "?"},              // beyond the BMP
      {"\xE2\x90\x9B", "?"},                  // U+241B, the picture of ESC
      {"\xC2\x81", "?"},                      // a C1 control other than U+0098
      {"a\xFF" "b", "a?b"},                   // not UTF-8
      {"a\xD0", "a?"},                        // cut at the end
      {"\xE4\xB8" "b", "?b"},                 // cut before a character, which stays
      {"\xC0\xAF", "??"},                     // overlong '/'
      {"\xE0\x80\x80", "???"},                // overlong NUL
      {"\xED\xA0\x80", "???"},                // a surrogate
      {"\xF4\x90\x80\x80", "????"},           // past U+10FFFF
      {"\xF5\x80\x80\x80", "????"},           // a lead byte past F4 starts nothing
      {"\xF7\xBF\xBF\xBF", "????"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.ansi;
}

}  // namespace
