#include "tcpclient/tillplug/host/CTillplugHostWnd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/control/COleControl.h"
#include "platform/registry/Registry.h"
#include "testsupport/AsOtherUser.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OffscreenApplication.h"
#include "testsupport/OwnVarLib.h"
#include "testsupport/TempRegistryDir.h"
#include "tcpclient/ComTestSupport.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/TestSupport.h"
#include "tcpclient/tillplug/Tillplug.h"
#include "tcpclient/HostMessages.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr int kMargin = 16;  // where the form puts the control
constexpr char kSendReturned0[] = "Send returned 0; texts are dropped while not connected";

std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string ClassId(const CLSID& clsid) {
  return std::string(reinterpret_cast<const char*>(&clsid), sizeof clsid);
}

// The form a new control saves: its class id, version 1.0, 100 x 50 pixels
// in HIMETRIC, no stock properties.
std::string NewControlForm() {
  return ClassId(CLSID_Tillplug) + Le32(0x00010000) + Le32(2646) + Le32(1323) + Le32(0);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A control whose every Save fails, as one fails whose stream is full.
class FailingControl : public COleControl {
 public:
  FailingControl() : COleControl(kInfo) {}

 protected:
  void DoPropExchange(CPropExchange* pPX) override {
    if (pPX->GetMode() == CPropExchange::Mode::kSave) {
      pPX->Fail(STG_E_MEDIUMFULL);
      return;
    }
    COleControl::DoPropExchange(pPX);
  }

 private:
  static constexpr CLSID kClsid = {0x5A1E0F00, 0x1111, 0x4222,
                                   {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
  static constexpr DispatchMap kNoMethods = {nullptr, 0};
  static constexpr ClassInfo kInfo = {&kClsid, "Failing Control", 0,       &kNoMethods,
                                      &IID_IDispatch, &kClsid, 1, 0, nullptr, 0};
};

class TillplugHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::OffscreenApplication("tillplug_host_test");
  }

  void SetUp() override {
    std::string output;
    ASSERT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " /s " + TILLPLUG_LIBRARY, &output),
              0)
        << output;
    window_ = std::make_unique<CTillplugHostWnd>(
        kTillplugProgId, NotRegisteredText("The control", "tillplug_host", RegisterCommand(REGSVR32, TILLPLUG_LIBRARY)));
    window_->resize(480, 320);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_EQ(Status(), "Create TILLPLUG.TillplugCtrl.1 ok");
  }

  void TearDown() override { window_.reset(); }

  template <typename T>
  T* Child(const char* name) {
    T* child = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }
  std::string Status() { return window_->StatusText().toStdString(); }
  void SetText(const char* field, const QString& text) { Child<QLineEdit>(field)->setText(text); }

  // Opens to the peer and sends through the window until texts arrive and
  // nothing sent before is left unread.
  bool OpenTo(LoopbackPeer& peer) {
    Child<QSpinBox>("port")->setValue(peer.Port());
    Click("open");
    if (Status() != "Open ok" || !peer.Accept(kWaitMs)) return false;
    return peer.WaitUntilReceiving(
        [&](const char* text) {
          SetText("text", QString::fromLatin1(text));
          Click("send");
        },
        kWaitMs);
  }

  QImage FormImage() { return Child<QWidget>("form")->grab().toImage(); }

  testsupport::TempRegistryDir registry_;
  std::unique_ptr<CTillplugHostWnd> window_;
};

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST_F(TillplugHostTest, DrawsTheControlOnItsFormAsAtDesignTime) {
  const QImage form = FormImage();
  window_->grab().save(QString::fromLatin1(TILLPLUG_ARTIFACT_DIR "/tillplug_host.png"));
  // 100 x 50 pixels: a white rectangle, the ellipse touching its sides.
  EXPECT_EQ(Pixel(form, kMargin, kMargin), 0xFFFFFFu);
  EXPECT_EQ(Pixel(form, kMargin + 99, kMargin + 49), 0xFFFFFFu);
  EXPECT_EQ(Pixel(form, kMargin + 50, kMargin), 0x000000u);
  EXPECT_EQ(Pixel(form, kMargin, kMargin + 25), 0x000000u);
  EXPECT_EQ(Pixel(form, kMargin + 99, kMargin + 25), 0x000000u);
  EXPECT_EQ(Pixel(form, kMargin + 50, kMargin + 25), 0xFFFFFFu);
  EXPECT_EQ(Pixel(form, kMargin + 100, kMargin + 25), 0xD4D0C8u);  // the form
}

TEST_F(TillplugHostTest, OpensSendsAndClosesThroughTheButtons) {
  LoopbackPeer peer;
  ASSERT_TRUE(OpenTo(peer));
  SetText("text", QString::fromUtf8("Итого 5;"));
  Click("send");
  EXPECT_EQ(Status(), kSendReturned0);
  SetText("text", QStringLiteral("next;"));
  QTest::keyClick(Child<QLineEdit>("text"), Qt::Key_Return);  // Enter sends too
  const std::string expected = "\xC8\xF2\xEE\xE3\xEE 5;next;";
  EXPECT_EQ(peer.Read(expected.size(), kWaitMs), expected);
  Click("close");
  EXPECT_EQ(Status(), "Close ok");
  EXPECT_TRUE(peer.WaitForClose(kWaitMs));
  Click("send");  // Send still returns 0; the status does not say the text went out
  EXPECT_EQ(Status(), kSendReturned0);
}

TEST_F(TillplugHostTest, SavesAndLoadsTheControlThroughAFile) {
  const QString path = QString::fromStdString((registry_.path() / "form.ctl").string());
  SetText("file", path);
  Click("save");
  EXPECT_EQ(Status(), "Save ok");
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), NewControlForm());
  saved.close();

  struct Case {
    const char* what;
    std::string data;
    std::string status;
    int width;  // of the control on the form afterwards
  };
  const std::string version2 =
      ClassId(CLSID_Tillplug) + Le32(0x00020000) + Le32(5292) + Le32(2646) + Le32(0);
  const auto Padded = [](std::string bytes, size_t size) {
    bytes.resize(size, '\0');
    return bytes;
  };
  const Case cases[] = {
      {"another version, 200 x 100 pixels", version2, "Load ok", 200},
      {"garbage", ClassId(CLSID_Tillplug) + "\x01\x02\x03\x04\xff\xff\xff\xff\x05\x06\x07\x08\x09\x0a\x0b\x0c",
       "Load failed: 0x800a017c (CTL_E_INVALIDPROPERTYVALUE)", 100},
      {"truncated", ClassId(CLSID_Tillplug) + Le32(0x00010000),
       "Load failed: 0x8003001e (STG_E_READFAULT)", 100},
      {"another class", ClassId(CLSID_TillplugPropPage) + Le32(0x00010000),
       "Load failed: 0x80040111 (CLASS_E_CLASSNOTAVAILABLE)", 100},
      // A saved form is read up to the largest size a site loads, and not
      // a byte further: a larger file is no saved control.
      {"the largest file loaded", Padded(version2, ControlSite::kMaxSavedBytes), "Load ok", 200},
      {"one byte larger", Padded(version2, ControlSite::kMaxSavedBytes + 1),
       "Load failed: " + path.toStdString() + ": larger than 1048576 bytes", 200},
  };
  for (const Case& c : cases) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.data.data(), static_cast<qint64>(c.data.size()));
    file.close();
    Click("load");
    EXPECT_EQ(Status(), c.status) << c.what;
    const QImage form = FormImage();
    EXPECT_EQ(Pixel(form, kMargin + c.width - 1, kMargin + c.width / 4), 0x000000u) << c.what;
    EXPECT_EQ(Pixel(form, kMargin + c.width, kMargin + c.width / 4), 0xD4D0C8u) << c.what;
  }
}

// Load and Save name the file and the cause when it cannot be used (Load
// said only "failed: 0x8003001e (STG_E_READFAULT)"), and never wait on it:
// a FIFO held the window until a writer, or a reader, came.
TEST_F(TillplugHostTest, LoadAndSaveNameTheFileAndNeverWaitOnIt) {
  const std::string dir = registry_.path().string();
  const std::string fifo = dir + "/fifo.ctl";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  // A file larger than memory, which the read once tried to hold whole.
  const std::string huge = dir + "/huge.ctl";
  WriteFile(huge, NewControlForm());
  ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 40), 0);  // 1 TB, sparse
  // A null device of the test's own (root may make one), so that no Save,
  // even one that no longer refuses devices, reaches the machine's.
  const std::string device = dir + "/null.ctl";
  const bool device_made = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  std::vector<Case> loads = {
      {huge, "larger than 1048576 bytes"},
      {dir + "/missing.ctl", "No such file or directory"},
      {fifo, "a FIFO, not a regular file"},
      {dir, "a folder, not a regular file"},
  };
  if (device_made) {
    loads.push_back({device, "a character device, not a regular file"});
  } else {
    std::printf("note: no null device of the test's own (mknod needs root): the device cases are left out\n");
  }
  {
    // A writer for anyone who opens the FIFO to read, which it records:
    // there is one only while the window waits on the FIFO.
    std::atomic<bool> stop{false};
    std::atomic<bool> waited{false};
    std::thread writer([&] {
      while (!stop) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          waited = true;
          close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    for (const Case& c : loads) {
      SetText("file", QString::fromStdString(c.path));
      Click("load");
      EXPECT_EQ(Status(), "Load failed: " + c.path + ": " + c.reason);
    }
    window_->grab().save(QString::fromLatin1(TILLPLUG_ARTIFACT_DIR "/tillplug_host_load_failed.png"));
    stop = true;
    writer.join();
    EXPECT_FALSE(waited);
  }
  // A reader of the FIFO, so that a Save that opened it would not wait but
  // leave its bytes there.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::vector<Case> saves = {
      {fifo, "a FIFO, not a regular file"},
      {dir, "a folder, not a regular file"},
      {dir + "/missing/form.ctl", "No such file or directory"},
  };
  if (device_made) saves.push_back({device, "a character device, not a regular file"});
  for (const Case& c : saves) {
    SetText("file", QString::fromStdString(c.path));
    Click("save");
    EXPECT_EQ(Status(), "Save failed: " + c.path + ": " + c.reason);
  }
  char byte = 0;
  EXPECT_LE(read(reader, &byte, 1), 0);
  close(reader);
  if (device_made) {
    struct stat still {};
    EXPECT_EQ(lstat(device.c_str(), &still), 0);
    EXPECT_TRUE(S_ISCHR(still.st_mode)) << "the device was replaced";
  }

  // A write that fails when the bytes reach the disk (here the file size
  // limit, as a full disk would) is reported, and the saved form is kept.
  const std::string kept = dir + "/kept.ctl";
  std::ofstream(kept, std::ios::binary) << "old";
  SetText("file", QString::fromStdString(kept));
  {
    testsupport::FileSizeLimit limit(2);
    Click("save");
  }
  EXPECT_EQ(Status(), "Save failed: " + kept + ": File too large");
  std::ifstream in(kept, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

// A control that cannot save leaves the file as it was, and the status says
// why; its empty bytes never reach the file under "Save ok".
TEST_F(TillplugHostTest, AControlThatCannotSaveLeavesTheFileAndSaysSo) {
  auto* control = new FailingControl;
  control->AddRef();
  ASSERT_EQ(window_->Site().Attach(control), S_OK);
  control->Release();
  const std::filesystem::path path = registry_.path() / "form.ctl";
  WriteFile(path, NewControlForm());
  SetText("file", QString::fromStdString(path.string()));
  Click("save");
  EXPECT_EQ(Status(), "Save failed: 0x80030070 (STG_E_MEDIUMFULL)");
  EXPECT_EQ(testsupport::FileBytes(path), NewControlForm());
}

// Where no new file can take the old one's place, Save writes the file in
// place: a file with a second hard link keeps sharing its bytes with it,
// and a file the user may write in a folder the user may not write is
// saved. Through a temporary file the first was split from its link and
// the second refused ("Permission denied").
TEST_F(TillplugHostTest, SavesInPlaceWhereNoNewFileCanTakeTheOldOnesPlace) {
  const std::filesystem::path file = registry_.path() / "form.ctl";
  const std::filesystem::path link = registry_.path() / "link.ctl";
  WriteFile(file, "old");
  std::filesystem::create_hard_link(file, link);
  SetText("file", QString::fromStdString(file.string()));
  Click("save");
  EXPECT_EQ(Status(), "Save ok");
  EXPECT_EQ(testsupport::FileBytes(file), NewControlForm());
  EXPECT_EQ(testsupport::FileBytes(link), NewControlForm());

  // The user (not root, whom no permission stops) may pass through the
  // registry folder and write the file, but not write the folder it is in.
  const std::filesystem::path locked = registry_.path() / "locked";
  const std::filesystem::path kept = locked / "form.ctl";
  ASSERT_TRUE(std::filesystem::create_directory(locked));
  WriteFile(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0666), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  ASSERT_EQ(chmod(registry_.path().c_str(), 0711), 0);
  SetText("file", QString::fromStdString(kept.string()));
  // The child that saves is a copy of this process with its one thread, so
  // it may go on using the window: no lock is left held by a thread that
  // did not come along.
  ASSERT_EQ(testsupport::CountThreads(), 1);
  int status_pipe[2];
  ASSERT_EQ(pipe(status_pipe), 0);
  const int saved = testsupport::AsOtherUser([&] {
    Click("save");
    const std::string status = Status();
    return write(status_pipe[1], status.data(), status.size()) ==
                   static_cast<ssize_t>(status.size())
               ? 0
               : 1;
  });
  close(status_pipe[1]);
  char buffer[4096];
  const ssize_t length = read(status_pipe[0], buffer, sizeof buffer);
  close(status_pipe[0]);
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(length, 0))), "Save ok");
  EXPECT_EQ(testsupport::FileBytes(kept), NewControlForm());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked), {}), 1);
}

// The About box is modal: the test plays the user who reads it and presses
// OK. Meanwhile the open connection goes on on its own threads.
TEST_F(TillplugHostTest, AboutBoxStaysUntilTheUserPressesOk) {
  LoopbackPeer peer;
  ASSERT_TRUE(OpenTo(peer));
  QString title;
  QStringList lines;
  std::string during;
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    user.stop();
    title = dialog->windowTitle();
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) lines << label->text();
    }
    dialog->grab().save(QString::fromLatin1(TILLPLUG_ARTIFACT_DIR "/tillplug_about.png"));
    window_->Site().Send("during;");
    during = peer.Read(7, kWaitMs);
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("IDOK"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  user.start();
  Click("about");  // returns once the box is closed
  EXPECT_EQ(Status(), "About ok");
  EXPECT_EQ(title.toStdString(), "About Tillplug Control");
  EXPECT_TRUE(lines.contains(QStringLiteral("Tillplug Control, Version 1.0"))) << lines.join('|').toStdString();
  EXPECT_EQ(lines.size(), 2);
  EXPECT_EQ(during, "during;");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Without registration nothing works: the window says so and shows the
// command that registers the control where this registry lives, which
// does the job as shown, also where the registry folder's name and the
// module's path hold a space, quotes and a '$'.
TEST(TillplugHostStartTest, SaysHowToRegisterAControlThatIsNotRegistered) {
  testsupport::OffscreenApplication("tillplug_host_test");
  testsupport::TempRegistryDir registry;
  // Plain words stay as they are.
  EXPECT_EQ(RegisterCommand(REGSVR32, TILLPLUG_LIBRARY),
            "POSBRIDGE_REGISTRY_DIR=" + registry.path().string() + " " + REGSVR32 + " " +
                TILLPLUG_LIBRARY);
  const std::filesystem::path folder = registry.path() / "a b'c\"$d";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::filesystem::path module = folder / "lib b'c\"$d.so";
  std::filesystem::create_symlink(TILLPLUG_LIBRARY, module);
  setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
  const std::string command = RegisterCommand(REGSVR32, module.string());
  {
    CTillplugHostWnd window(kTillplugProgId, NotRegisteredText("The control", "tillplug_host", command));
    window.resize(480, 320);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grab().save(QString::fromLatin1(TILLPLUG_ARTIFACT_DIR "/tillplug_host_unregistered.png"));
    EXPECT_EQ(window.StatusText().toStdString(),
              "Create TILLPLUG.TillplugCtrl.1 failed: 0x80040154 (REGDB_E_CLASSNOTREG)\n"
              "The control is not registered. Register it, then start tillplug_host again:\n" +
                  command);
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("open"))->isEnabled());
  }
  unsetenv("POSBRIDGE_REGISTRY_DIR");  // the command names the folder itself
  std::string output;
  ASSERT_EQ(testsupport::RunCommand(command, &output), 0) << command << "\n" << output;
  setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
  CTillplugHostWnd window(kTillplugProgId, NotRegisteredText("The control", "tillplug_host", command));
  EXPECT_EQ(window.StatusText().toStdString(), "Create TILLPLUG.TillplugCtrl.1 ok");
}

// Every button and every line of the status in view, and the window on
// the screen; the window kept as a screenshot named `name`.
void ExpectAllInView(QWidget& window, const char* name) {
  QCoreApplication::processEvents();
  window.grab().save(QString::fromLatin1(TILLPLUG_ARTIFACT_DIR "/") + QString::fromLatin1(name));
  const QRect screen = window.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window.frameGeometry()))
      << name << ": the window is " << window.width() << " pixels wide, the screen "
      << screen.width();
  for (const QPushButton* button : window.findChildren<QPushButton*>()) {
    const QRect where(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_TRUE(screen.contains(where)) << name << ": " << button->text().toStdString();
  }
  const auto* status = window.findChild<QTextEdit*>(QStringLiteral("status"));
  ASSERT_NE(status, nullptr);
  EXPECT_LE(status->document()->idealWidth(), status->viewport()->width()) << name;
  // Twelve lines of it at most; a longer one scrolls.
  const int twelve = 12 * status->fontMetrics().lineSpacing();
  if (status->document()->size().height() <= twelve) {
    EXPECT_LE(status->document()->size().height(), status->viewport()->height()) << name;
  } else {
    EXPECT_LE(status->viewport()->height(), twelve) << name;
    EXPECT_GT(status->verticalScrollBar()->maximum(), 0) << name;
  }
}

// A status longer than the screen is wide (a registry folder or a file of
// a few hundred characters) wraps, inside a path where it must: the window
// stays on the screen, with every button and the whole status in view.
// The window used to grow to the status's width, its buttons past the
// screen's edge. A status of more lines than twelve (a path of thousands
// of characters) scrolls, where it would make the window taller than the
// screen.
TEST(TillplugHostStartTest, LongStatusLinesWrapAndTheWindowStaysOnTheScreen) {
  testsupport::OffscreenApplication("tillplug_host_test");
  testsupport::TempRegistryDir registry;
  const std::filesystem::path folder =
      registry.path() / std::string(80, 'f') / std::string(80, 'g');
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
  const std::string command = RegisterCommand(REGSVR32, TILLPLUG_LIBRARY);
  const std::string advice = NotRegisteredText("The control", "tillplug_host", command);
  {
    CTillplugHostWnd window(kTillplugProgId, advice);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_NE(window.StatusText().toStdString().find(command), std::string::npos);
    ExpectAllInView(window, "tillplug_host_long_folder.png");
  }
  std::string output;
  ASSERT_EQ(testsupport::RunCommand(command, &output), 0) << output;
  CTillplugHostWnd window(kTillplugProgId, advice);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  std::filesystem::path deep = folder;
  for (int i = 0; i < 14; ++i) deep /= std::string(200, 'i');
  const struct {
    std::string path;
    const char* shot;
  } saves[] = {
      {(folder / std::string(80, 'h') / "form.ctl").string(), "tillplug_host_long_path.png"},
      {(deep / "form.ctl").string(), "tillplug_host_very_long_path.png"},
  };
  for (const auto& save : saves) {
    window.findChild<QLineEdit*>(QStringLiteral("file"))->setText(QString::fromStdString(save.path));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
    EXPECT_EQ(window.StatusText().toStdString(),
              "Save failed: " + save.path + ": No such file or directory");
    ExpectAllInView(window, save.shot);
  }
}

// Where this user may not write the registry, the window's status shows
// the ways that work (as root, or with a registry folder of one's own) in
// full, wrapped, with the window on the screen.
TEST(TillplugHostStartTest, AdviceForAUserWhoMayNotWriteTheRegistryIsShownWhole) {
  testsupport::OffscreenApplication("tillplug_host_test");
  testsupport::TempRegistryDir registry;
  platform::SetHiveReadOnly(HKEY_CLASSES_ROOT, true);
  const std::string advice =
      NotRegisteredAdvice("The control", "tillplug_host", TILLPLUG_HOST, REGSVR32, TILLPLUG_LIBRARY);
  EXPECT_NE(advice.find("HKEY_CLASSES_ROOT is read-only for this program"), std::string::npos) << advice;
  CTillplugHostWnd window(kTillplugProgId, advice);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.StatusText().toStdString(),
            "Create TILLPLUG.TillplugCtrl.1 failed: 0x80040154 (REGDB_E_CLASSNOTREG)\n" + advice);
  ExpectAllInView(window, "tillplug_host_registry_not_writable.png");
}

// The environment of a host the test starts: this process's, with what Qt
// keeps for the user in `folder`, and `changes`.
std::vector<std::string> HostEnvironment(const std::filesystem::path& folder,
                                         std::map<std::string, std::optional<std::string>> changes = {}) {
  changes.merge(testsupport::UserEnvironmentIn(folder));
  return testsupport::EnvironmentWith(changes);
}

constexpr std::chrono::seconds kHostDeadline{30};

// Started with its control not registered, the host says on standard error
// what its window says: the call that failed and the command that
// registers the control, to be copied from a terminal.
TEST(TillplugHostStartTest, PrintsTheRegisterCommandOnStandardError) {
  testsupport::TempRegistryDir registry;
  const std::string expected =
      "Create TILLPLUG.TillplugCtrl.1 failed: 0x80040154 (REGDB_E_CLASSNOTREG)\n" +
      NotRegisteredText("The control", "tillplug_host", RegisterCommand(REGSVR32, TILLPLUG_LIBRARY)) +
      "\n";
  // The host runs until it is ended: it is ended once it has said it, or
  // at the deadline, so that a host that never says it cannot hold the test.
  testsupport::ChildProcess host({TILLPLUG_HOST, "-platform", "offscreen"},
                                 HostEnvironment(registry.path() / "home"));
  ASSERT_TRUE(host.started()) << host.error();
  EXPECT_TRUE(host.WaitUntil([&] { return host.output().find(expected) != std::string::npos; },
                             kHostDeadline))
      << "not said within 30 s; the host printed: " << host.output();
  bool killed = false;
  host.Stop(testsupport::ChildProcess::kGrace, &killed);
  EXPECT_FALSE(killed) << "the host did not end on SIGTERM";
}

// The line of `text` after the one that is `before`; empty when there is
// none.
std::string LineAfter(const std::string& text, const std::string& before) {
  const size_t at = text.find(before + "\n");
  if (at == std::string::npos) return "";
  const size_t start = at + before.size() + 1;
  const size_t end = text.find('\n', start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

// Whether a program of the process group `group` has mapped `library`.
bool GroupHasMapped(pid_t group, const std::string& library) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testsupport::FileBytes(entry.path() / "stat");
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    // After the name: state, parent, group.
    std::istringstream fields(stat.substr(name_end + 1));
    std::string state;
    pid_t parent = 0;
    pid_t member_of = 0;
    if (!(fields >> state >> parent >> member_of) || member_of != group) continue;
    if (testsupport::FileBytes(entry.path() / "maps").find(library) != std::string::npos) return true;
  }
  return false;
}

// A user who may not write the machine registry (POSBRIDGE_REGISTRY_DIR
// unset, the machine's hives in /var/lib/posbridge/registry) is told, in
// the status line and on standard error, the folder and why, the command
// as root, and a registry folder of their own with the commands that
// register the control there and start the host with it; run as printed
// by that user, these register it, and the host creates the control. The
// host used to give the machine folder's command, whose run failed for
// that user with 0x80040200 and nothing else. Each program runs where
// /var/lib is a folder of the test's own, never the machine's.
TEST(TillplugHostStartTest, TellsAUserWhoMayNotWriteTheMachineRegistryWhatWorks) {
  if (geteuid() != 0) GTEST_SKIP() << "a /var/lib of the test's own and another user take root";
  testsupport::TempRegistryDir registry;
  const std::filesystem::path var_lib = registry.path() / "var-lib";
  const std::filesystem::path home = registry.path() / "home";
  ASSERT_TRUE(std::filesystem::create_directories(var_lib));
  auto env = testsupport::UserEnvironmentIn(home);
  env["POSBRIDGE_REGISTRY_DIR"] = std::nullopt;
  env["QT_QPA_PLATFORM"] = "offscreen";
  ASSERT_EQ(chmod(registry.path().c_str(), 0755), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    ASSERT_EQ(chown(entry.path().c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  }
  ASSERT_EQ(chown(home.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  const auto as_user = [&](const std::string& command) {
    return std::vector<std::string>{"/bin/sh", "-c",
                                    testsupport::InOwnVarLib(var_lib, testsupport::kNobody, env, command)};
  };

  const std::string own = (home / "config" / "posbridge").string();
  const std::string own_register = "POSBRIDGE_REGISTRY_DIR=" + own + " " + REGSVR32 + " " + TILLPLUG_LIBRARY;
  const std::string own_start = "POSBRIDGE_REGISTRY_DIR=" + own + " " + TILLPLUG_HOST;
  const std::string expected =
      "Create TILLPLUG.TillplugCtrl.1 failed: 0x80040154 (REGDB_E_CLASSNOTREG)\n"
      "The control is not registered. HKEY_CLASSES_ROOT is kept in /var/lib/posbridge/registry, "
      "which this user may not write (/var/lib: Permission denied). Run this as root:\n"
      "sudo " + std::string(REGSVR32) + " " + TILLPLUG_LIBRARY + "\n"
      "or with a registry folder of your own, and start tillplug_host with that folder too:\n" +
      own_register + "\n" + own_start + "\n";
  {
    testsupport::ChildProcess host(as_user(TILLPLUG_HOST), testsupport::EnvironmentWith({}));
    ASSERT_TRUE(host.started()) << host.error();
    EXPECT_TRUE(host.WaitUntil([&] { return host.output().find(expected) != std::string::npos; },
                               kHostDeadline))
        << "not said within 30 s; the host printed: " << host.output();
    host.Stop();
  }
  const std::string said_register = LineAfter(expected, "or with a registry folder of your own, and start tillplug_host with that folder too:");
  std::string output;
  ASSERT_EQ(testsupport::RunCommand(as_user(said_register)[2], &output), 0) << output;
  testsupport::ChildProcess host(as_user(LineAfter(expected, said_register)), testsupport::EnvironmentWith({}));
  ASSERT_TRUE(host.started()) << host.error();
  EXPECT_TRUE(host.WaitUntil([&] { return GroupHasMapped(host.pid(), "libtillplug.so"); }, kHostDeadline))
      << "no control within 30 s; the host printed: " << host.output();
  EXPECT_EQ(host.output().find("failed"), std::string::npos) << host.output();
  host.Stop();
}

// SIGXFSZ, in a program's /proc/<pid>/status: whether it is ignored.
bool IgnoresFileSizeSignal(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SigIgn:", 0) != 0) continue;
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    return (ignored >> (SIGXFSZ - 1)) & 1;
  }
  return false;
}

// Started with Qt's own options and no display, the host takes them and
// starts: it creates its control (the module shows in its memory map) and
// runs until it is ended. Started with SIGXFSZ at its default, as from a
// shell, it has set the signal aside by then, so that a Save past the file
// size limit fails with "File too large" instead of ending the program.
TEST(TillplugHostStartTest, StartsWithQtsOptions) {
  testsupport::TempRegistryDir registry;
  std::string output;
  ASSERT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " /s " + TILLPLUG_LIBRARY, &output), 0)
      << output;
  // The environment without a display or a platform: only the option names one.
  testsupport::ChildProcess host(
      {TILLPLUG_HOST, "-platform", "offscreen"},
      HostEnvironment(registry.path() / "home",
                      {{"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}));
  ASSERT_TRUE(host.started()) << host.error();
  const std::string maps = "/proc/" + std::to_string(host.pid()) + "/maps";
  const bool created = host.WaitUntil(
      [&] { return testsupport::FileBytes(maps).find("libtillplug.so") != std::string::npos; }, kHostDeadline);
  EXPECT_TRUE(created) << "no control within 30 s; the host printed: " << host.output();
  ASSERT_FALSE(host.status()) << testsupport::DescribeStatus(*host.status()) << ": " << host.output();
  EXPECT_TRUE(IgnoresFileSizeSignal(host.pid()));
  bool killed = false;
  const int status = host.Stop(testsupport::ChildProcess::kGrace, &killed);
  EXPECT_FALSE(killed) << "the host did not end on SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << testsupport::DescribeStatus(status);
}

// The host takes Qt's arguments and no others: anything else gets the
// usage line and exit status 2, before a window opens.
TEST(TillplugHostStartTest, ArgumentsOtherThanQtsGetTheUsageLine) {
  testsupport::TempRegistryDir registry;
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"9100"}, {"-platform", "offscreen", "extra"}};
  for (const std::vector<std::string>& args : cases) {
    std::vector<std::string> argv = {TILLPLUG_HOST};
    argv.insert(argv.end(), args.begin(), args.end());
    // A host that opens its window instead runs until it is ended.
    testsupport::ChildProcess host(argv, HostEnvironment(registry.path() / "home", {{"QT_QPA_PLATFORM", "offscreen"}}));
    ASSERT_TRUE(host.started()) << host.error();
    ASSERT_TRUE(host.WaitForExit(kHostDeadline)) << args[0] << ": still running after 30 s, ended";
    EXPECT_EQ(testsupport::DescribeStatus(*host.status()), "exit status 2") << args[0];
    EXPECT_NE(host.output().find("usage: tillplug_host [Qt options]\n"), std::string::npos)
        << args[0] << ": " << host.output();
  }
}

}  // namespace
