#include "testsupport/RunCommand.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "testsupport/AsOtherUser.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FileBytes.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    char templ[] = "/tmp/runcommand_test_XXXXXX";
    path = mkdtemp(templ);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Whether `pid` is a process that still runs (not gone, not a zombie).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t after_name = line.rfind(')');
  return after_name != std::string::npos && after_name + 2 < line.size() &&
         line[after_name + 2] != 'Z';
}

TEST(RunCommand, GivesTheStatusAndBothOutputs) {
  std::string output;
  EXPECT_EQ(testsupport::RunCommand("echo out; echo err >&2; exit 3", &output), 3);
  EXPECT_EQ(output, "out\nerr\n");
  EXPECT_EQ(testsupport::RunCommand("kill -9 $$", &output), -1);
}

// A command that outlives its deadline is killed with everything it started
// (here a child that would hold the output open), and the test fails
// saying so, in well under the command's own time.
TEST(RunCommand, ACommandPastItsDeadlineIsKilledWithItsGroupAndTheTestFails) {
  TempDir dir;
  const fs::path pid_file = dir.path / "child";
  const std::string command = "sleep 300 & echo $! > '" + pid_file.string() + "'; wait";
  std::string output;
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(
      status = testsupport::RunCommand(command, &output, std::chrono::seconds(1)),
      "still running after its deadline of 1 s");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(status, -1);
  EXPECT_NE(output.find("killed after the deadline"), std::string::npos) << output;
  std::ifstream in(pid_file);
  pid_t sleeper = 0;
  ASSERT_TRUE(in >> sleeper);
  // Killed, it is gone or a zombie waiting for its new parent to reap it.
  for (int i = 0; i < 200 && Running(sleeper); ++i) usleep(10000);
  EXPECT_FALSE(Running(sleeper)) << "the command's own child outlived the deadline";
}

// Kills process group `group` with SIGKILL unless it is dismissed within
// `deadline`: what bounds a test whose code under test would wait for ever.
class Watchdog {
 public:
  Watchdog(pid_t group, std::chrono::seconds deadline)
      : thread_([this, group, deadline] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!dismissed_.wait_for(lock, deadline, [this] { return done_; })) {
            fired_ = true;
            kill(-group, SIGKILL);
          }
        }) {}
  ~Watchdog() { Dismiss(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Whether it had to kill.
  bool Dismiss() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    dismissed_.notify_one();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable dismissed_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// Stop ends the program's whole group: a child of it that ignores SIGTERM
// is killed too, whether the program itself ends at SIGTERM (then at once)
// or ignores it as well (then after the grace).
TEST(ChildProcess, StopEndsTheWholeGroupEvenWhatIgnoresSigterm) {
  for (const bool leader_ignores : {false, true}) {
    SCOPED_TRACE(leader_ignores ? "the program ignores SIGTERM too" : "the program ends at SIGTERM");
    TempDir dir;
    const fs::path pid_file = dir.path / "child";
    const std::string script = std::string(leader_ignores ? "trap '' TERM; " : "") +
                               "sh -c 'trap \"\" TERM; echo $$ > \"$0\"; exec sleep 300' \"$0\" & wait";
    testsupport::ChildProcess program({"/bin/sh", "-c", script, pid_file.string()}, testsupport::EnvironmentWith({}));
    ASSERT_TRUE(program.started()) << program.error();
    pid_t child = 0;
    ASSERT_TRUE(program.WaitUntil([&] { return (std::ifstream(pid_file) >> child) && child > 0; },
                                  std::chrono::seconds(30)));
    bool killed = false;
    Watchdog watchdog(program.pid(), std::chrono::seconds(30));
    program.Stop(std::chrono::seconds(1), &killed);
    EXPECT_FALSE(watchdog.Dismiss()) << "Stop still waiting after 30 s";
    EXPECT_EQ(killed, leader_ignores);
    for (int i = 0; i < 200 && Running(child); ++i) usleep(10000);
    EXPECT_FALSE(Running(child)) << "the program's child outlived Stop";
    if (Running(child)) kill(child, SIGKILL);
  }
}

TEST(AsOtherUser, ABodyPastItsDeadlineIsKilledAndTheTestFails) {
  int status = 0;
  EXPECT_NONFATAL_FAILURE(status = testsupport::AsOtherUser(
                              [] {
                                pause();
                                return 0;
                              },
                              std::chrono::seconds(1)),
                          "still running after its deadline of 1 s");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(testsupport::AsOtherUser([] { return 7; }), 7);
}

// A file that opens but whose read fails (a folder here; a /proc file of a
// process that ends while it is read) is read as empty, not thrown out of
// the test as an exception.
TEST(FileBytes, AFileWhoseReadFailsIsEmpty) {
  TempDir dir;
  std::ofstream(dir.path / "file") << "bytes";
  EXPECT_EQ(testsupport::FileBytes(dir.path / "file"), "bytes");
  EXPECT_EQ(testsupport::FileBytes(dir.path / "missing"), "");
  EXPECT_EQ(testsupport::FileBytes(dir.path), "");
}

}  // namespace
