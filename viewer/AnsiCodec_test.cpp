#include "viewer/AnsiCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AnsiCodec, EveryByteGoesToUnicodeAndBack) {
  const AnsiCodec& codec = AnsiCodec::Get();
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8;
  codec.AppendUtf8(all, utf8);
  std::string back;
  codec.AppendAnsi(utf8, back);
  EXPECT_EQ(back, all);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(codec.FromUnicode(codec.ToUnicode(static_cast<unsigned char>(b))), b) << b;
  }
}

TEST(AnsiCodec, KnownCharacters) {
  const AnsiCodec& codec = AnsiCodec::Get();
  EXPECT_EQ(codec.ToUnicode(0xC0), u'\u0410');  // А
  EXPECT_EQ(codec.ToUnicode(0x88), u'\u20AC');  // euro sign
  EXPECT_EQ(codec.ToUnicode(0xB9), u'\u2116');  // numero sign
  EXPECT_EQ(codec.ToUnicode(0x98), u'\u0098');  // unassigned in 1251: its C1 control
  EXPECT_EQ(codec.ToUnicode(0xA0), u'\u00A0');
}

TEST(AnsiCodec, WhatTheCodePageLacksBecomesAQuestionMark) {
  const AnsiCodec& codec = AnsiCodec::Get();
  std::string out;
  // U+4E2D, U+1F600, a lone continuation byte, a cut sequence.
  codec.AppendAnsi("a\xE4\xB8\xAD" "b\xF0\x9F\x98\x80" "c\x80" "d\xD0", out);
  EXPECT_EQ(out, "a?b?c?d?");
  EXPECT_EQ(codec.FromUnicode(0x0081), '?');  // C1 controls other than U+0098
}

}  // namespace
