// ReadLockKeysOf against a real X server: Xvfb (scripts/setup installs it),
// started for this test on a display of its own choosing, with the locks
// set through the keyboard extension as a key press would set them. The
// test opens its own connection, so it runs the same beside the offscreen
// application of the window tests in one process.
#include "viewer/app/LockKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "testsupport/XvfbServer.h"

namespace {

class LockKeysTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testsupport::XvfbServer;
    if (!server_->Name().empty()) display_ = XOpenDisplay(server_->Name().c_str());
  }
  // The connection goes before its server.
  static void TearDownTestSuite() {
    if (display_ != nullptr) XCloseDisplay(display_);
    display_ = nullptr;
    delete server_;
  }

  static testsupport::XvfbServer* server_;
  static Display* display_;
};

testsupport::XvfbServer* LockKeysTest::server_ = nullptr;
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
