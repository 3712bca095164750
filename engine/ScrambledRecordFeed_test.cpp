#include <gtest/gtest.h>

#include "engine/FeedCase.h"
#include "engine/Pt12Record.h"

namespace {

// Records with key bytes 00 00 00 (key 0): payload byte j is stored as the
// plain byte plus j.
const std::string kAbc = "\x1B\x1B\x00\x00\x00\x05\x41\x43\x45\r\n"_b;
const std::string kXy = "\x1B\x1B\x00\x00\x00\x04\x58\x5A\r\n"_b;

class ScrambledRecordFeed : public ::testing::TestWithParam<FeedCase> {};

TEST_P(ScrambledRecordFeed, OutputsLines) { ExpectFeedCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrambledRecordFeed,
    ::testing::Values(
        FeedCase{"KeyZero", 12, {kAbc}, {"ABC"}},
        // A = 0x80 is -128: key -3, so payload byte j is plain - 3 + j.
        FeedCase{"NegativeKeyByteA", 12, {"\x1B\x1B\x80\x01\x00\x04\x3E\x40\r\n"_b}, {"AB"}},
        // C = 0xF0 is -16: key -17.
        FeedCase{"NegativeKeyByteC", 12, {"\x1B\x1B\x00\x10\xF0\x04\x37\x59\r\n"_b}, {"Hi"}},
        FeedCase{"UnderscoreAndNulLeftOut", 12,
                 {"\x1B\x1B\x00\x00\x00\x06\x41\x60\x02\x45\r\n"_b}, {"AB"}},
        FeedCase{"OnlyUnderscores", 12, {"\x1B\x1B\x00\x00\x00\x03\x5F\r\n"_b}, {}},
        // A record whose length byte fails is dropped; the next one counts.
        FeedCase{"WrongLengthDropped", 12, {"\x1B\x1B\x00\x00\x00\x09\x41\x43\x45\r\n"_b + kXy},
                 {"XY"}},
        FeedCase{"NegativeLengthDropped", 12,
                 {"\x1B\x1B\x00\x00\x00\x85\x41\x43\x45\r\n"_b + kXy}, {"XY"}},
        FeedCase{"HeaderOnlyDropped", 12, {"\x1B\x1B\x00\x00\x00\x07\r\n"_b + kXy}, {"XY"}},
        FeedCase{"ShortRecordDropped", 12, {"\x1B\x1B\r\n\x1B\x1B\x00\r\n"_b + kXy}, {"XY"}},
        FeedCase{"OutsideRecordsNeverOutput", 12, {"junk\r\n" + kAbc + "more\r\n" + kXy},
                 {"ABC", "XY"}},
        FeedCase{"EscEscRestartsRecord", 12, {"\x1B\x1B\x00\x00\x00\x05\x41"_b + kAbc}, {"ABC"}},
        FeedCase{"AfterLongJunk", 12, {std::string(6000, 'x') + kAbc}, {"ABC"}},
        FeedCase{"RecordAcrossInit", 12, {kAbc.substr(0, 7), kAbc.substr(7)}, {}}),
    FeedCaseName);

// A record start completed by the first byte of a stream (its first ESC
// came at the end of the stream before) leaves nothing behind that a later
// Init fails to clear.
TEST(ScrambledRecordFeedBuffer, StartAcrossInitLeavesNoStaleByte) {
  CollectingFilter filter;
  const unsigned char esc = 0x1B;
  const unsigned char text[] = {'A', 0x03};
  filter.Init();
  filter.Process(12, &esc, 1);
  filter.Init();
  filter.Process(12, &esc, 1);
  filter.Init();
  EXPECT_TRUE(filter.BufferConsistent());
  filter.Process(4, text, sizeof text);
  EXPECT_EQ(filter.Lines(), std::vector<std::string>{"A"});
}

TEST(Pt12Record, KeySignExtendsTheKeyBytes) {
  EXPECT_EQ(Pt12Record::Key(0, 0, 0), 0);
  EXPECT_EQ(Pt12Record::Key(-128, 1, 0) & 0xFF, 0xFD);
  EXPECT_EQ(Pt12Record::Key(0, 16, -16) & 0xFF, 0xEF);
}

TEST(Pt12Record, LengthByteCountsTheBytesAfterIt) {
  const auto* abc = reinterpret_cast<const unsigned char*>(kAbc.data());
  EXPECT_TRUE(Pt12Record::LengthMatches(abc, static_cast<int>(kAbc.size())));
  EXPECT_FALSE(Pt12Record::LengthMatches(abc, static_cast<int>(kAbc.size()) - 1));
  EXPECT_FALSE(Pt12Record::LengthMatches(abc, 5));
}

}  // namespace
