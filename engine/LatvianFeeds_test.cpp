#include <gtest/gtest.h>

#include "engine/FeedCase.h"
#include "engine/LatvianLetterTable.h"
#include "engine/WincorLatvianTable.h"

namespace {

// ESC c 0 STX: a PosType 2 line starts.
const std::string kStart = "\x1B\x63\x30\x02";
using feedbytes::kNul;

class LatvianFeeds : public ::testing::TestWithParam<FeedCase> {};

TEST_P(LatvianFeeds, OutputsLines) { ExpectFeedCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, LatvianFeeds,
    ::testing::Values(
        // The letters between ESC % 1 and ESC % 0 become Windows-1257
        // letters; the LF after the CR ends an empty line.
        FeedCase{"UserLettersRecoded", 2,
                 {kStart + "abc\x1B%\x01" "abc\x1B%" + kNul + "\r\n"},
                 {"abc\xC2\xC8\xC7"}},
        FeedCase{"NothingWithoutStart", 2, {"AB\r\n"}, {}},
        FeedCase{"CrEndsLineButKeepsCollecting", 2, {kStart + "AB\rCD\n"}, {"AB", "CD"}},
        FeedCase{"NulNeverStored", 2, {kStart + "A" + kNul + "B\n"}, {"AB"}},
        // ESC d 1, ESC d 4 and ESC m stop collecting; the pending text is
        // discarded by the next start.
        FeedCase{"EscD1Stops", 2, {kStart + "AB\x1B\x64\x01" "CD\r\n" + kStart + "Z\n"}, {"Z"}},
        FeedCase{"EscD4Stops", 2, {kStart + "AB\x1B\x64\x04" "CD\n" + kStart + "Y\n"}, {"Y"}},
        FeedCase{"EscMStops", 2, {kStart + "AB\x1Bm\rCD\n" + kStart + "X\n"}, {"X"}},
        FeedCase{"StartRestartsLine", 2, {kStart + "XY" + kStart + "Z\n"}, {"Z"}},
        // ESC % 1 before the start sets the recoding start to 0, and it
        // survives the start.
        FeedCase{"MapStartKeptAcrossStart", 2, {"\x1B%\x01" + kStart + "ab\x1B%" + kNul + "\n"},
                 {"\xC2\xC8"}},
        FeedCase{"HighBitTextAndLetters", 3, {"\xC1\xC2\x86\x20\x9D\r"}, {"AB\xC2 \xFE"}},
        FeedCase{"AsciiDropped", 3, {"AB\r"}, {}},
        FeedCase{"EscEqualsSwitches", 3, {"\x1B=\x02\xC1\r\x1B=\x01\xC2\r"}, {"B"}},
        FeedCase{"UnmappedHighBytes", 3, {"\x9E\x9F\xFF\r"}, {"\x9E\x9F\x7F"}},
        FeedCase{"LeadingBlankKept", 3, {"\xA0\xC1\xA0\xA0\n"}, {" A"}},
        // Init switches collecting back on.
        FeedCase{"InitCollects", 3, {"\x1B=\x02", "\xC1\r"}, {"A"}},
        FeedCase{"InitStopsCollecting", 2, {kStart, "A\n"}, {}}),
    FeedCaseName);

TEST(LatvianLetterTable, RecodesOnlyTheRegisterLetters) {
  const std::string from = "abcdefghijklmnopqrstuvwA";
  const std::string to =
      "\xC2\xC8\xC7\xCC\xCE\xCD\xCF\xD2\xD0\xDB\xDE"
      "\xE2\xE8\xE7\xEC\xEE\xED\xEF\xF2\xF0\xFB\xFE" "wA";
  std::string mapped = from;
  for (char& c : mapped) MapLatvianLetter(c);
  EXPECT_EQ(mapped, to);
}

TEST(WincorLatvianTable, RecodesLettersAndHighBitText) {
  std::string mapped;
  for (int c = 0x84; c <= 0xA1; ++c) mapped += MapWincorLatvianByte(static_cast<unsigned char>(c));
  EXPECT_EQ(mapped,
            "\x84\x85"
            "\xC2\xE2\xC8\xE8\xC7\xE7\xCC\xEC\xCE\xEE\xCD\xED"
            "\xCF\xEF\xD2\xF2\xD4\xF4\xD0\xF0\xDB\xFB\xDE\xFE"
            "\x9E\x9F !");
  EXPECT_EQ(MapWincorLatvianByte(0xFF), '\x7F');
  EXPECT_EQ(MapWincorLatvianByte('A'), 'A');
}

}  // namespace
