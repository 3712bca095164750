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

TEST(AnsiText, WhatCannotBeCarriedIsReplaced) {
  EXPECT_EQ(AnsiToUtf8("a\x98" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Utf8ToAnsi("a\xE4\xB8\xAD" "b"), "a?b");   // a CJK character
  EXPECT_EQ(Utf8ToAnsi("a\xFF" "b"), "a?b");            // not UTF-8
  EXPECT_EQ(Utf8ToAnsi("a\xD0"), "a?");                 // cut sequence at the end
}

}  // namespace
