// The Maskwright window where a window manager draws a frame around it:
// openbox on an Xvfb server that the test starts for itself, the window on
// Qt's X11 platform. Where it reopens is read from the X server (the
// window manager's frame window around it), not from Qt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <xcb/xcb.h>

#include "designer/app/MaskwrightApplication.h"
#include "designer/app/TMainForm.h"
#include "platform/registry/Registry.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TempRegistryDir.h"
#include "testsupport/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartDeadline = 30s;
constexpr const char* kScreen = "1280x1024x24";

// A program of that name on PATH.
bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((fs::path(folder) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Xvfb with openbox on it, both ended with the object; openbox runs in the
// user environment `user` (UserEnvironmentIn). display() is empty when they
// did not come up, and error() then says why.
class Desktop {
 public:
  Desktop(const fs::path& home, std::map<std::string, std::optional<std::string>> user)
      : server_(kScreen) {
    if (server_.Name().empty()) {
      error_ = server_.Spawned() ? server_.error() : "Xvfb could not be run: " + server_.error();
      return;
    }
    // openbox runs its start-up command once it manages the screen.
    const fs::path ready = home / "openbox-ready";
    user["DISPLAY"] = server_.Name();
    manager_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + ready.string()},
        testsupport::EnvironmentWith(user));
    if (!manager_->started()) {
      error_ = manager_->error();
      return;
    }
    if (!manager_->WaitUntil([&] { return fs::exists(ready); }, kStartDeadline)) {
      error_ = "openbox did not manage the screen within 30 s: " + manager_->output();
      return;
    }
    display_ = server_.Name();
  }

  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

 private:
  testsupport::XvfbServer server_;
  std::unique_ptr<testsupport::ChildProcess> manager_;  // ends before its server
  std::string display_;
  std::string error_;
};

// Where the X server has a window: the corner of the window manager's
// frame around it (the window's ancestor that is a child of the root), the
// corner of its inside, both on the screen.
struct OnScreen {
  QPoint frame;
  QPoint inside;
};

OnScreen WhereIs(const QWidget& window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_window_t top = id;
  xcb_window_t root = XCB_NONE;
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
    if (tree == nullptr) return {};
    root = tree->root;
    const xcb_window_t parent = tree->parent;
    free(tree);
    if (parent == root || parent == XCB_NONE) break;
    top = parent;
  }
  OnScreen where;
  for (auto [window_id, corner] : {std::pair{top, &where.frame}, std::pair{id, &where.inside}}) {
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window_id, root, 0, 0), nullptr);
    if (at == nullptr) return {};
    *corner = QPoint(at->dst_x, at->dst_y);
    free(at);
  }
  return where;
}

std::string Text(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

class UnderWindowManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!OnPath("Xvfb") || !OnPath("openbox")) {
      skip_ = "Xvfb or openbox is not installed (scripts/setup installs both)";
      return;
    }
    std::string pattern = (fs::temp_directory_path() / "maskwright_wm_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = new fs::path(pattern);
    // Whatever Qt and openbox keep for the user stays in the test's folder.
    const auto user = testsupport::UserEnvironmentIn(*home_);
    desktop_ = new Desktop(*home_, user);
    ASSERT_FALSE(desktop_->display().empty()) << desktop_->error();
    for (const auto& [name, value] : user) setenv(name.c_str(), value->c_str(), 1);
    setenv("DISPLAY", desktop_->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "maskwright_wm_test";
    static char* argv[] = {name, nullptr};
    app_ = new MaskwrightApplication(argc, argv);
  }

  // The application goes before its server, the server before its folder.
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
    delete desktop_;
    desktop_ = nullptr;
    if (home_ != nullptr) fs::remove_all(*home_);
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_NE(app_, nullptr);
  }

  // Shows a new window and waits until the window manager has framed it.
  void Open() {
    form_ = std::make_unique<TMainForm>();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      const OnScreen at = WhereIs(*form_);
      return at.inside != at.frame;
    })) << "no frame around the window: is openbox managing the screen?";
  }

  // Waits until the frame's corner is at `corner`; false if it stays away.
  bool FrameReaches(QPoint corner) {
    return QTest::qWaitFor([&] { return WhereIs(*form_).frame == corner; });
  }

  void Close() {
    form_->close();
    form_.reset();
  }

  static std::string Stored(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmar\\POS\\Parser", 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return "";
    }
    char value[64] = {};
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    const bool read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                      ERROR_SUCCESS;
    RegCloseKey(key);
    return read ? std::string(value) : "";
  }

  static void Shot(const char* name) {
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(screen.save(QStringLiteral(MASKWRIGHT_ARTIFACT_DIR "/%1").arg(QString::fromLatin1(name))));
  }

  static std::string skip_;
  static fs::path* home_;
  static Desktop* desktop_;
  static MaskwrightApplication* app_;
  testsupport::TempRegistryDir registry_;
  std::unique_ptr<TMainForm> form_;
};

std::string UnderWindowManagerTest::skip_;
fs::path* UnderWindowManagerTest::home_ = nullptr;
Desktop* UnderWindowManagerTest::desktop_ = nullptr;
MaskwrightApplication* UnderWindowManagerTest::app_ = nullptr;

// Moved and closed, the window opens again with its frame where it was
// closed, which is what the settings keep as Left and Top, and with the
// inside's size; opened and closed without a move, it keeps that place.
// Closed maximized, it opens maximized, and shown normally again it is
// where it was before. The window used to come back lower and to the right
// by the frame's left and top widths (1, 20 under openbox) on every
// opening: the corner stored was the inside's.
TEST_F(UnderWindowManagerTest, ReopensWhereItWasClosed) {
  for (const bool maximized : {false, true}) {
    const char* how = maximized ? "maximized" : "shown normally";
    const QPoint corner = maximized ? QPoint(220, 140) : QPoint(150, 100);
    Open();
    form_->move(corner);  // as the user drags the title bar
    ASSERT_TRUE(QTest::qWaitFor([&] { return WhereIs(*form_).frame == corner; }))
        << how << ": the frame is at " << Text(WhereIs(*form_).frame);
    const OnScreen placed = WhereIs(*form_);
    const QSize size = form_->size();
    if (maximized) {
      form_->showMaximized();
      ASSERT_TRUE(QTest::qWaitFor([&] { return form_->isMaximized() && WhereIs(*form_).frame != corner; }));
    }
    for (int closing = 1; closing <= 2; ++closing) {
      Close();
      EXPECT_EQ(Stored("Left") + "," + Stored("Top"), Text(corner)) << how << ", closing " << closing;
      EXPECT_EQ(Stored("State"), maximized ? "2" : "0") << how << ", closing " << closing;
      Open();
      EXPECT_EQ(form_->isMaximized(), maximized) << how << ", opening " << closing;
    }
    if (maximized) {
      Shot("maskwright_reopened_maximized_under_openbox.png");
      form_->showNormal();
    }
    const bool back = QTest::qWaitFor([&] {
      return !form_->isMaximized() && form_->size() == size && WhereIs(*form_).frame == corner;
    });
    EXPECT_TRUE(back) << how << ": the frame is at " << Text(WhereIs(*form_).frame) << ", the inside "
                      << form_->width() << "x" << form_->height() << "; closed at " << Text(corner) << ", "
                      << size.width() << "x" << size.height();
    EXPECT_EQ(Text(WhereIs(*form_).inside), Text(placed.inside)) << how;
    if (!maximized) Shot("maskwright_reopened_under_openbox.png");
    Close();
  }
}

// Stored maximized at a place off the screen (a screen that is gone), the
// window opens maximized where the screen is and is never shown normally.
// Closed, it keeps as Left and Top the corner of the frame around the
// inside Qt keeps for it shown normally (the frame measured as the window
// manager draws the maximized window), so that opened again and shown
// normally its frame is there, not lower and to the right by the frame.
TEST_F(UnderWindowManagerTest, MaximizedNeverShownNormallyKeepsItsNormalPlace) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmar\\POS\\Parser", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const auto& [name, value] :
       {std::pair{"Left", "3000"}, {"Top", "3000"}, {"Width", "900"}, {"Height", "600"}, {"State", "2"}}) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  }
  RegCloseKey(key);

  Open();
  const QPoint screen = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
  // Maximized on the X server, and Qt told so (the window's inside and its
  // frame where the server has them).
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const OnScreen at = WhereIs(*form_);
    return form_->isMaximized() && at.frame == screen && form_->pos() == at.frame &&
           form_->geometry().topLeft() == at.inside;
  }));
  const OnScreen maximized = WhereIs(*form_);
  const QPoint normal_inside = form_->normalGeometry().topLeft();
  const QPoint corner = normal_inside - (maximized.inside - maximized.frame);
  Close();
  EXPECT_EQ(Stored("Left") + "," + Stored("Top"), Text(corner)) << "closed maximized";

  Open();
  ASSERT_TRUE(form_->isMaximized());
  form_->showNormal();
  EXPECT_TRUE(FrameReaches(corner)) << "the frame is at " << Text(WhereIs(*form_).frame) << ", not at " << Text(corner);
  Shot("maskwright_maximized_never_normal_shown_normal.png");
  EXPECT_TRUE(QTest::qWaitFor([&] { return form_->pos() == corner; })) << "Qt has it at " << Text(form_->pos());
  Close();
  EXPECT_EQ(Stored("Left") + "," + Stored("Top"), Text(corner)) << "closed shown normally";
}

}  // namespace
