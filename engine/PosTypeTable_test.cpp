/*
 * Checks the dispatch of Process through the model table, including the fallback for out-of-range
 * types, a zero count, and the order of GetSupportedPos's names.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/CollectingFilter.h"

namespace {

// Runs one stream through a fresh filter after Init and returns the lines it output.
std::vector<std::string> Feed(PosType type, const std::string& bytes) {
  CollectingFilter f;
  f.Init();
  f.Feed(type, bytes);
  return f.Lines();
}

TEST(PosTypeTable, ModelsWithoutFeedUseCommonLine) {
  // The four models wired to FeedPlain, and types out of range at both ends, must give the same
  // lines with no OEM conversion.
  for (int type : {0, 10, 23, 38, -1, 46, 127, -128}) {
    EXPECT_EQ(Feed(static_cast<PosType>(type), "A B\r\xAE\r"),
              (std::vector<std::string>{"A B", "\xAE"}))
        << type;
  }
  // Only DOS->WIN converts 0xAE, to 0xEE.
  EXPECT_EQ(Feed(1, "A B\r\xAE\r"), (std::vector<std::string>{"A B", "\xEE"}));
}

TEST(PosTypeTable, CountZeroDoesNothing) {
  CollectingFilter f;
  f.Init();
  // Goes from -1 through kPosTypeCount inclusive, so both out-of-range ends are also fed with a
  // null pointer and a zero count.
  for (int type = -1; type <= CFilter::kPosTypeCount; ++type) {
    f.Process(static_cast<PosType>(type), nullptr, 0);
  }
  EXPECT_TRUE(f.outputs().empty());
}

TEST(PosTypeTable, SupportedNamesAppendInOrder) {
  std::deque<std::string> names{"x", "y"};
  CFilter::GetSupportedPos(names);
  // 48 is the 2 existing entries plus the 46 rows.
  ASSERT_EQ(names.size(), 48u);
  EXPECT_EQ(names[2], "Default");
  EXPECT_EQ(names[3], "DOS->WIN");

  std::deque<std::string> fresh;
  CFilter::GetSupportedPos(fresh);
  ASSERT_EQ(fresh.size(), 46u);
  EXPECT_EQ(fresh[30], "Micros Halvor");
  EXPECT_EQ(fresh[45], "P-Lumen");
  EXPECT_EQ(fresh[7], "FIT");
  EXPECT_EQ(fresh[13], "IBM");
  EXPECT_EQ(fresh[16], "HRK");
  EXPECT_EQ(fresh[23], "NCR");
  EXPECT_EQ(fresh[35], "Wincor Nixdorf BEETLE BD (Spanish)");
}

}  // namespace
