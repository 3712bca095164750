/*
 * Tests the memory stream from CreateMemoryStream over "abcdef": short reads, seeks from each
 * origin, overwriting and growing, SetSize, Stat, Clone, and a class id round trip. The fixture
 * holds the one reference and TearDown checks that releasing it reaches zero, so a test that leaks
 * a reference fails.
 */
#include "platform/com/Stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(platform::CreateMemoryStream("abcdef", &stream_), S_OK); }
  void TearDown() override { EXPECT_EQ(stream_->Release(), 0u); }

  std::uint64_t Seek(std::int64_t move, DWORD origin, HRESULT expected = S_OK) {
    // 999 is a sentinel that shows a failed Seek leaves the new position untouched.
    ULARGE_INTEGER position{999};
    EXPECT_EQ(stream_->Seek(LARGE_INTEGER{move}, origin, &position), expected);
    return position.QuadPart;
  }
  std::string Read(ULONG count, HRESULT expected) {
    std::string out(count, '\0');
    // 99 is a sentinel; the result is cut to the count Read reported.
    ULONG read = 99;
    EXPECT_EQ(stream_->Read(out.data(), count, &read), expected);
    out.resize(read);
    return out;
  }

  IStream* stream_ = nullptr;
};

TEST_F(StreamTest, ReadsShortAtItsEndAndSeeksFromEachOrigin) {
  EXPECT_EQ(Read(4, S_OK), "abcd");
  EXPECT_EQ(Read(4, S_FALSE), "ef");  // only what is left
  EXPECT_EQ(Read(4, S_FALSE), "");
  EXPECT_EQ(Seek(1, STREAM_SEEK_SET), 1u);
  EXPECT_EQ(Seek(2, STREAM_SEEK_CUR), 3u);
  // The end is 6, so -2 from it gives position 4.
  EXPECT_EQ(Seek(-2, STREAM_SEEK_END), 4u);
  EXPECT_EQ(Read(9, S_FALSE), "ef");
  // 6 - 7 = -1 lies before the start and is refused.
  EXPECT_EQ(Seek(-7, STREAM_SEEK_END, STG_E_INVALIDFUNCTION), 999u);  // before the start
  EXPECT_EQ(Seek(0, 7, STG_E_INVALIDFUNCTION), 999u);
}

TEST_F(StreamTest, WritesOverwriteAndGrowAndSetSizeCuts) {
  Seek(4, STREAM_SEEK_SET);
  ULONG written = 0;
  EXPECT_EQ(stream_->Write("XYZ", 3, &written), S_OK);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(platform::StreamContents(stream_), "abcdXYZ");
  Seek(9, STREAM_SEEK_SET);  // past the end: the gap reads as zeros
  EXPECT_EQ(stream_->Write("!", 1, nullptr), S_OK);
  EXPECT_EQ(platform::StreamContents(stream_), std::string("abcdXYZ\0\0!", 10));
  EXPECT_EQ(stream_->SetSize(ULARGE_INTEGER{2}), S_OK);
  STATSTG stat{};
  EXPECT_EQ(stream_->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 2u);
  EXPECT_EQ(platform::StreamContents(stream_), "ab");
  // A non-null junk pointer shows that Clone still writes null into it.
  IStream* clone = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(stream_->Clone(&clone), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(clone, nullptr);
}

TEST_F(StreamTest, ClassIdsGoInAndOutWhole) {
  const CLSID clsid = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  // The stream is emptied first, so its contents become exactly the class id's 16 bytes.
  ASSERT_EQ(stream_->SetSize(ULARGE_INTEGER{0}), S_OK);
  Seek(0, STREAM_SEEK_SET);
  ASSERT_EQ(WriteClassStm(stream_, clsid), S_OK);
  IStream* copy = nullptr;
  ASSERT_EQ(platform::CreateMemoryStream(platform::StreamContents(stream_), &copy), S_OK);
  CLSID read{};
  EXPECT_EQ(ReadClassStm(copy, &read), S_OK);
  EXPECT_EQ(read, clsid);
  // The second read finds 0 bytes left, and the short read maps to STG_E_READFAULT.
  EXPECT_EQ(ReadClassStm(copy, &read), STG_E_READFAULT);  // nothing left
  copy->Release();
}

}  // namespace
