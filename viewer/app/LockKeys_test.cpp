// ReadLockKeysOf against a real X server: Xvfb (scripts/setup installs it),
// started for this test on a display of its own choosing, with the locks
// set through the keyboard extension as a key press would set them. The
// test opens its own connection, so it runs the same beside the offscreen
// application of the window tests in one process.
#include "viewer/app/LockKeys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

extern "C" char** environ;

namespace {

constexpr int kStartMs = 20000;

// An Xvfb server for the test's lifetime. Spawned() tells whether the
// program could be run at all; Name() is the display, empty when the
// server did not come up.
class XvfbServer {
 public:
  XvfbServer() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    // The server writes its display number to the write end, once it
    // takes connections.
    const int writeEnd = fcntl(fds[1], F_DUPFD, 3);
    const std::string fd = std::to_string(writeEnd);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
                          "-screen", "0", "640x480x24", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    close(writeEnd);
    close(fds[1]);
    std::string number;
    pollfd in{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&in, 1, kStartMs) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty() && c == '\n') name_ = ":" + number;
  }
  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Spawned() const { return pid_ > 0; }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class LockKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new XvfbServer;
    if (!server_->Name().empty()) display_ = XOpenDisplay(server_->Name().c_str());
  }
  // The connection goes before its server.
  static void TearDownTestSuite() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    delete server_;
  }

  static XvfbServer* server_;
  static Display* display_;
};

XvfbServer* LockKeysTest::server_ = nullptr;
Display* LockKeysTest::display_ = nullptr;

TEST_F(LockKeysTest, ReadsTheLocksOfTheXServer) {
  if (!server_->Spawned()) GTEST_SKIP() << "no Xvfb to run (scripts/setup installs it)";
  ASSERT_NE(display_, nullptr) << "Xvfb did not come up";
  Display* display = display_;
  const unsigned numLock = XkbKeysymToModifiers(display, XK_Num_Lock);
  ASSERT_NE(numLock, 0u);
  const struct {
    unsigned locked;
    LockKeyState state;
  } cases[] = {
      {0, {false, false, false}},
      {LockMask, {true, false, false}},
      {numLock, {false, true, false}},
      {LockMask | numLock, {true, true, false}},
      {0, {false, false, false}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(XkbLockModifiers(display, XkbUseCoreKbd, LockMask | numLock, c.locked));
    XSync(display, False);
    const std::optional<LockKeyState> read = ReadLockKeysOf(display);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, c.state) << c.locked;
  }
}

}  // namespace
