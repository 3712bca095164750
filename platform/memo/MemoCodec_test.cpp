#include "platform/memo/MemoCodec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

using Charset = MemoCodec::Charset;

TEST(MemoCodecTest, AnyBytesComeBackUnchangedInBothCharsets) {
  std::mt19937 rng(136);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string random(200000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  // Every Big5 lead byte with every trail byte, and lone leads at the end.
  std::string pairs;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x30; trail <= 0xFF; ++trail) {
      pairs += static_cast<char>(lead);
      pairs += static_cast<char>(trail);
    }
  }
  for (const Charset charset : {Charset::kDefault, Charset::kBig5}) {
    const MemoCodec codec(charset);
    for (const std::string& bytes : {all, random, pairs, pairs + "\xA4", std::string("\r\r\n\n\r")}) {
      EXPECT_EQ(codec.Encode(codec.Decode(bytes)), bytes);
    }
  }
}

TEST(MemoCodecTest, WhatTheTextAreaShows) {
  const MemoCodec ansi(Charset::kDefault);
  const MemoCodec big5(Charset::kBig5);
  EXPECT_EQ(ansi.Decode("a\r\nb"), u"a\nb");
  EXPECT_EQ(ansi.Decode("a\rb\nc\td"), u"a\u240Db\u240Ac\td");
  EXPECT_EQ(ansi.Decode("\xD7\xE5\xEA"), u"Чек");
  EXPECT_EQ(ansi.Decode("\x98\xA0"), u"\uF798\u00A0");
  EXPECT_EQ(big5.Decode("\xA4\xA4\xA4\xE5 OK"), u"中文 OK");
  EXPECT_EQ(big5.Decode("\xA4"), u"\uF7A4");  // a lead byte without its trail
  EXPECT_EQ(big5.Decode("\xD7\xE5\xEA"), std::u16string(u"\u901C") + u"\uF7EA");
}

// The edit control draws a stand-in as the mark of the byte it shows.
TEST(MemoCodecTest, StandInsTellTheirBytes) {
  const MemoCodec ansi(Charset::kDefault);
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::u16string shown = ansi.Decode(byte);
    const bool stand_in = (b < 0x20 && b != '\t') || b == 0x7F || b == 0x98;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(MemoCodec::StandInByte(shown[0]), stand_in ? std::optional<unsigned char>(b) : std::nullopt) << b;
  }
  EXPECT_EQ(MemoCodec::StandInByte(u'\uF7A4'), 0xA4);  // a Big5 lead byte alone
  EXPECT_EQ(MemoCodec::StandInByte(u'\u2420'), std::nullopt);
}

TEST(MemoCodecTest, EncodingTypedText) {
  const MemoCodec ansi(Charset::kDefault);
  const MemoCodec big5(Charset::kBig5);
  EXPECT_EQ(ansi.Encode(u"Итого\u2029x\u2028y\nz"), "\xC8\xF2\xEE\xE3\xEE\r\nx\r\ny\r\nz");
  EXPECT_EQ(ansi.Encode(u"中 \U0001F600!"), "? ?!");
  EXPECT_EQ(big5.Encode(u"中Ж"), "\xA4\xA4?");
  // The character of 1251's 0x98, and other C1 controls, which neither set has.
  EXPECT_EQ(ansi.Encode(u"\u0098\u0081"), "\x98?");
  EXPECT_EQ(big5.Encode(u"\u0098"), "?");
}

// What a copy hands to other programs: the characters the bytes are, not
// the stand-ins that draw them.
TEST(MemoCodecTest, CharactersAreWhatTheBytesAre) {
  using LineEnds = MemoCodec::LineEnds;
  using namespace std::string_literals;
  const struct {
    Charset charset;
    LineEnds ends;
    std::string bytes;
    std::u16string characters;
  } cases[] = {
      {Charset::kDefault, LineEnds::kCrLf, "\x1B" "E\x01\x00\x7F\t\x98\xC8!"s, u"\x1B" "E\x01\u2400\x7F\t\u0098И!"},
      {Charset::kDefault, LineEnds::kCrLf, "a\rb\nc\r\nd", u"a\rb\nc\nd"},
      {Charset::kDefault, LineEnds::kAny, "a\rb\nc\r\nd\x1B", u"a\nb\nc\nd\x1B"},
      {Charset::kBig5, LineEnds::kCrLf, "\xA4\xA4\x1B\x98\xA4", u"中\x1B\uF798\uF7A4"},
  };
  for (const auto& c : cases) {
    const MemoCodec codec(c.charset, c.ends);
    EXPECT_EQ(codec.Characters(c.bytes), c.characters) << c.bytes;
    EXPECT_EQ(codec.Characters(c.bytes).size(), codec.Decode(c.bytes).size()) << c.bytes;
  }
  // Encoded again, the characters give the bytes back; only a LF outside a
  // line break cannot come back, since Encode reads U+000A as one.
  std::mt19937 rng(1251);
  std::string random(100000, '\0');
  for (char& ch : random) {
    do ch = static_cast<char>(rng()); while (ch == '\n');
  }
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != '\n') all += static_cast<char>(b);
  }
  for (const Charset charset : {Charset::kDefault, Charset::kBig5}) {
    const MemoCodec codec(charset);
    for (const std::string& bytes : {all, random, std::string("a\r\nb")}) {
      EXPECT_EQ(codec.Encode(codec.Characters(bytes)), bytes);
    }
  }
}

TEST(MemoCodecTest, CharacterIndexOfAByteOffset) {
  const MemoCodec ansi(Charset::kDefault);
  const MemoCodec big5(Charset::kBig5);
  const std::string text = "ab\r\ncd";
  EXPECT_EQ(ansi.CharIndexOfByte(text, 0), 0u);
  EXPECT_EQ(ansi.CharIndexOfByte(text, 2), 2u);
  EXPECT_EQ(ansi.CharIndexOfByte(text, 3), 2u);  // inside the line break
  EXPECT_EQ(ansi.CharIndexOfByte(text, 4), 3u);
  EXPECT_EQ(ansi.CharIndexOfByte(text, 99), 5u);
  EXPECT_EQ(big5.CharIndexOfByte("\xA4\xA4x", 1), 0u);
  EXPECT_EQ(big5.CharIndexOfByte("\xA4\xA4x", 2), 1u);
}

}  // namespace

TEST(MemoCodecTest, AnyLineEndShowsCrLfLfAndCrAsLineBreaks) {
  const MemoCodec any(Charset::kDefault, MemoCodec::LineEnds::kAny);
  EXPECT_EQ(any.Decode("a\rb\nc\r\nd\r\r\n\n\re\r"), u"a\nb\nc\nd\n\n\n\ne\n");
  EXPECT_EQ(any.Decode("\x01\t\x98"), u"\u2401\t\uF798");  // other control bytes as before
  // Any bytes whose line breaks are all one kind come back when that kind is
  // what a line break encodes to.
  std::mt19937 rng(1251);
  for (const std::string_view nl : {"\r\n", "\n", "\r"}) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
      const char c = static_cast<char>(rng());
      if (c == '\r' || c == '\n') {
        bytes += nl;
      } else {
        bytes += c;
      }
    }
    EXPECT_EQ(any.Encode(any.Decode(bytes), nl), bytes);
  }
  EXPECT_EQ(any.Encode(u"x\ny\u2029z", "\n"), "x\ny\nz");
}
