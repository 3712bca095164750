// The edit control where X11 has a selection beside the clipboard: on Qt's
// X11 platform, on an Xvfb server the test starts for itself (the offscreen
// platform has no selection).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/memo/qt/ByteMemo.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

class ByteMemoSelectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "platformmemoqt_x11_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = new fs::path(pattern);
    server_ = new testsupport::XvfbServer();
    if (!server_->Spawned()) {
      skip_ = "Xvfb could not be run (scripts/setup installs it): " + server_->error();
      return;
    }
    ASSERT_FALSE(server_->Name().empty()) << server_->error();
    // Whatever Qt keeps for the user stays in the test's folder.
    for (const auto& [name, value] : testsupport::UserEnvironmentIn(*home_)) setenv(name.c_str(), value->c_str(), 1);
    setenv("DISPLAY", server_->Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "platformmemoqt_x11_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }

  // The application goes before its server, the server before its folder.
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
    delete server_;
    server_ = nullptr;
    if (home_ != nullptr) fs::remove_all(*home_);
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_NE(app_, nullptr);
  }

  static std::string skip_;
  static fs::path* home_;
  static testsupport::XvfbServer* server_;
  static QApplication* app_;
};

std::string ByteMemoSelectionTest::skip_;
fs::path* ByteMemoSelectionTest::home_ = nullptr;
testsupport::XvfbServer* ByteMemoSelectionTest::server_ = nullptr;
QApplication* ByteMemoSelectionTest::app_ = nullptr;

// Text selected with the mouse in one text area and pasted with the middle
// button into another comes over byte for byte, a lone LF and an ESC
// included; text another program selected is pasted with its line ends
// made the text area's (CR LF), as Ctrl+V pastes it.
TEST_F(ByteMemoSelectionTest, MiddleButtonPastesTheSelectionAsCtrlVPastesTheClipboard) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* from = new ByteMemo(&window);
  auto* to = new ByteMemo(&window);
  layout->addWidget(from);
  layout->addWidget(to);
  window.resize(400, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());

  const std::string selected = "a\nb\x1B";
  from->SetBytes(selected);
  QWidget* source = from->viewport();
  QTest::mousePress(source, Qt::LeftButton, {}, from->PointOf(0));
  QMouseEvent move(QEvent::MouseMove, from->PointOf(selected.size()), source->mapToGlobal(from->PointOf(selected.size())),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(source, &move);
  QTest::mouseRelease(source, Qt::LeftButton, {}, from->PointOf(selected.size()));
  ASSERT_EQ(from->SelBytes(), selected);
  QTest::mouseClick(to->viewport(), Qt::MiddleButton, {}, to->PointOf(0));
  EXPECT_EQ(to->Bytes(), selected);

  // Another program's selection, pasted at the end of the line.
  QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny\rz"), QClipboard::Selection);
  QTest::mouseClick(to->viewport(), Qt::MiddleButton, {}, QPoint(to->viewport()->width() - 2, to->PointOf(0).y()));
  EXPECT_EQ(to->Bytes(), selected + "x\r\ny\r\nz");
  EXPECT_TRUE(window.grab().save(QStringLiteral(MEMO_ARTIFACT_DIR "/bytememo_middle_button_paste.png")));
}

}  // namespace
