#include "platform/text/CodePages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// What iconv makes of one byte from one page to the other; -1 when iconv
// cannot carry it.
int IconvByte(const char* to, const char* from, unsigned char c) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
  char in[1] = {static_cast<char>(c)};
  char out[8] = {};
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof(out);
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || sizeof(out) - ol != 1) return -1;
  return static_cast<unsigned char>(out[0]);
}

struct Direction {
  const char* to;
  const char* from;
  bool oem_to_ansi;
};

class CodePageDirection : public ::testing::TestWithParam<Direction> {};

TEST_P(CodePageDirection, EveryMappableByteMatchesIconv) {
  const Direction d = GetParam();
  int mapped = 0;
  for (int c = 0; c < 256; ++c) {
    char buf[2] = {static_cast<char>(c), 0};
    if (d.oem_to_ansi) OemToCharBuffA(buf, buf, 1); else CharToOemBuffA(buf, buf, 1);
    const int expected = IconvByte(d.to, d.from, static_cast<unsigned char>(c));
    ASSERT_NE(expected, -2) << "iconv lacks " << d.from;
    if (expected < 0) {
      // Best fit: one of the stand-ins, never a byte that means something else.
      const char got = buf[0];
      EXPECT_TRUE(got == '?' || got == '+' || got == '-' || got == '|') << c;
      continue;
    }
    ++mapped;
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), expected) << "byte " << c;
  }
  EXPECT_GT(mapped, 128 + 64);  // all of ASCII and all Cyrillic letters
}

INSTANTIATE_TEST_SUITE_P(Both, CodePageDirection,
    ::testing::Values(Direction{"CP1251", "CP866", true},
                      Direction{"CP866", "CP1251", false}));

TEST(CodePages, AsciiPassesUnchangedBothWays) {
  for (int c = 1; c < 0x80; ++c) {
    char a[2] = {static_cast<char>(c), 0};
    OemToCharA(a, a);
    EXPECT_EQ(a[0], static_cast<char>(c));
    CharToOemA(a, a);
    EXPECT_EQ(a[0], static_cast<char>(c));
  }
}

TEST(CodePages, BoxDrawingGetsBestFit) {
  // 866: C4 horizontal, B3 vertical, DA corner, C5 cross, CD double
  // horizontal, BA double vertical, B0 light shade.
  const struct { unsigned char oem; char ansi; } cases[] = {
    {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},
    {0xDA, '+'}, {0xC5, '+'}, {0xC9, '+'}, {0xB0, '?'},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(static_cast<char>(platform::CodePages::Get().OemToAnsi(t.oem)), t.ansi)
        << std::hex << int{t.oem};
  }
}

TEST(CodePages, ConvertsInPlaceKeepingLength) {
  // "Привет" in 866, then back.
  std::string text = "\x8F\xE0\xA8\xA2\xA5\xE2 OK";
  OemToCharA(text.data(), text.data());
  EXPECT_EQ(text, "\xCF\xF0\xE8\xE2\xE5\xF2 OK");
  CharToOemA(text.data(), text.data());
  EXPECT_EQ(text, "\x8F\xE0\xA8\xA2\xA5\xE2 OK");
}

TEST(CodePages, CaseMappingOf1251) {
  const struct { const char* in; const char* upper; const char* lower; } cases[] = {
    {"abc XYZ 09", "ABC XYZ 09", "abc xyz 09"},
    {"\xE0\xFF\xB8", "\xC0\xDF\xA8", "\xE0\xFF\xB8"},  // а я ё
    {"\xC0\xDF\xA8", "\xC0\xDF\xA8", "\xE0\xFF\xB8"},  // А Я Ё
    {"\xA2\xB3\xBF\xBA", "\xA1\xB2\xAF\xAA", "\xA2\xB3\xBF\xBA"},  // ў і ї є
    {"\xB9\x96", "\xB9\x96", "\xB9\x96"},  // № and dash have no case
  };
  for (const auto& t : cases) {
    std::string up = t.in, low = t.in;
    CharUpperA(up.data());
    CharLowerA(low.data());
    EXPECT_EQ(up, t.upper) << t.in;
    EXPECT_EQ(low, t.lower) << t.in;
  }
}

}  // namespace
