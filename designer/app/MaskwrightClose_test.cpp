// The whole designer program closed behind a registry lock another
// program holds: what its user meets, and how long.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/ChildProcess.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TempRegistryDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often `part` occurs in `text`.
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Closing the window stores its settings as one registry operation: while
// another program holds the user hive's lock, the program gives up within
// 10 s of a run's own time, says why once on standard error and once in
// its message box, and ends normally; the hive keeps its bytes. Each of
// the thirteen values waited 5 s of its own: the box came after 66 s.
TEST(MaskwrightProgram, ClosingWhileAnotherProgramHoldsTheLockGivesUpWithinSeconds) {
  testsupport::TempRegistryDir registry;
  auto env = testsupport::UserEnvironmentIn(registry.path() / "home");
  env["QT_QPA_PLATFORM"] = "offscreen";
  env["QT_PLUGIN_PATH"] = MASKWRIGHT_TEST_PLUGINS;
  env["KEYSCRIPT_KEYS"] = "";  // the window is closed as soon as it is up
  const auto run = [&](std::chrono::milliseconds deadline) {
    auto program = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{MASKWRIGHT_PROGRAM, "-plugin", "keyscript"},
        testsupport::EnvironmentWith(env));
    EXPECT_TRUE(program->started()) << program->error();
    EXPECT_TRUE(program->WaitForExit(deadline))
        << "maskwright did not end within " << deadline.count() << " ms; it printed: "
        << program->output();
    program->WaitUntil([&] { return program->OutputClosed(); }, std::chrono::seconds(5));
    return program;
  };

  // A run as usual stores the settings, and says how long a run takes here.
  const Clock::time_point start = Clock::now();
  const auto first = run(std::chrono::seconds(60));
  const auto usual = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  ASSERT_TRUE(first->status().has_value());
  ASSERT_EQ(testsupport::DescribeStatus(*first->status()), "exit status 0") << first->output();
  const std::filesystem::path hive = registry.path() / "HKEY_CURRENT_USER.reg";
  const std::string before = testsupport::FileBytes(hive);
  ASSERT_NE(before.find("[HKEY_CURRENT_USER\\Software\\Velmar\\POS\\Parser]"), std::string::npos) << before;

  const std::filesystem::path lock = registry.path() / "HKEY_CURRENT_USER.reg.lock";
  testsupport::LockHolder holder(lock);
  ASSERT_TRUE(holder.held()) << holder.error();
  const auto second = run(usual + std::chrono::seconds(10));
  EXPECT_EQ(holder.Release(), 0);
  ASSERT_TRUE(second->status().has_value());
  EXPECT_EQ(testsupport::DescribeStatus(*second->status()), "exit status 0") << second->output();
  const std::string reason = hive.string() + ": cannot be written: " + lock.string() +
                             " is held by another program (waited 5 s)";
  const std::string& output = second->output();
  EXPECT_EQ(Count(output, "registry: " + reason + "\n"), 1) << output;
  EXPECT_EQ(Count(output,
                  "message box: The settings could not be stored under "
                  "HKEY_CURRENT_USER\\Software\\Velmar\\POS\\Parser: " + reason + ".\n"),
            1)
      << output;
  EXPECT_EQ(Count(output, "is held by another program"), 2) << output;
  EXPECT_EQ(testsupport::FileBytes(hive), before);
}

}  // namespace
