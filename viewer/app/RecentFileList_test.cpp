#include "viewer/app/RecentFileList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "testsupport/FileBytes.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TempRegistryDir.h"

namespace {

// Writing the list back is one registry operation: while another program
// holds the user hive's lock, adding a file gives up within 10 s, says why
// once, and the hive keeps its bytes. Each of the four entries waited 5 s
// of its own, at every file opened.
TEST(RecentFileListTest, AddGivesUpOnAHeldLockWithinSeconds) {
  testsupport::TempRegistryDir registry;
  RecentFileList list;
  list.Add("/journals/first.xml");
  const std::filesystem::path hive = registry.path() / "HKEY_CURRENT_USER.reg";
  const std::string before = testsupport::FileBytes(hive);
  ASSERT_NE(before.find("first.xml"), std::string::npos) << before;
  testsupport::LockHolder holder(registry.path() / "HKEY_CURRENT_USER.reg.lock");
  ASSERT_TRUE(holder.held()) << holder.error();
  testing::internal::CaptureStderr();
  auto add = std::async(std::launch::async, [&list] { list.Add("/journals/second.xml"); });
  const bool answered = add.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_EQ(holder.Release(), 0);  // lets a write still waiting go
  add.get();
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answered) << "the list still waited for the lock after 10 s";
  const std::string held = "is held by another program";
  EXPECT_NE(messages.find(held), std::string::npos) << messages;
  EXPECT_EQ(messages.find(held), messages.rfind(held)) << messages;
  EXPECT_EQ(testsupport::FileBytes(hive), before);
}

}  // namespace
