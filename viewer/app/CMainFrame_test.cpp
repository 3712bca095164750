// Tallyview's window driven as a person uses it: menus, keys, double
// clicks and the tool bar, with files chosen through the document's file
// chooser instead of a modal dialog.
#include "viewer/app/CMainFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "engine/CollectingFilter.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OffscreenApplication.h"
#include "platform/registry/Registry.h"
#include "testsupport/TempRegistryDir.h"
#include "testsupport/AllocationWatch.h"
#include "viewer/FixedReportTime.h"
#include "viewer/app/CTallyviewApp.h"
#include "viewer/app/CTallyviewView.h"
#include "viewer/app/LockKeys.h"
#include "viewer/app/RecentFileList.h"
#include "viewer/app/Resource.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A receipt of the fiscal register (model 36) as the designer shows it:
// each decoded block on a line of its own.
std::string DecodedReceipt() {
  const std::string stream =
      "\x02PONE1" "20" "2\x1C" "1\x1C" "Ivanova\x1C" "15\x1C\x03" "D5\x06"
      "\x02PONE2" "30" "Bread\x1C" "A1\x1C" "2.000\x1C" "10.00\x1C" "1\x1C" "1\x1C\x03" "03\x06"
      "\x02PONE3" "30" "Milk\x1C" "A2\x1C" "1\x1C" "5.50\x1C" "1\x1C" "1\x1C\x03" "CE\x06";
  CollectingFilter filter;
  filter.Init();
  filter.Feed(36, stream);
  std::string text;
  for (const CollectingFilter::Output& out : filter.outputs()) text += out.text + "\r\n";
  return text;
}

// Guards a step that must not wait on a FIFO: if the step is still running
// after a while, the FIFO is opened at both ends (which lets a waiting open
// return) and acted() says so.
class FifoRelease {
 public:
  explicit FifoRelease(fs::path fifo)
      : fifo_(std::move(fifo)), thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (done_cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) return;
          const int fd = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
          acted_ = true;
          if (fd >= 0) ::close(fd);
        }) {}
  ~FifoRelease() { Finish(); }

  // Ends the guard; true when it had to release a waiting open.
  bool Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return acted_;
  }

 private:
  fs::path fifo_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::atomic<bool> acted_{false};
  std::thread thread_;
};

class TallyviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::OffscreenApplication("tallyview_test");
  }

  TallyviewTest() : files_(registry_.path() / "files") { fs::create_directories(files_); }

  // Starts the program with `arguments`; false when it refuses to start.
  bool Start(const QStringList& arguments = {}) {
    app_ = std::make_unique<CTallyviewApp>();
    CTallyviewDoc& doc = app_->Document();
    doc.SetFileChooser([this](CTallyviewDoc::FileDialog dialog) {
      dialogs_.push_back(dialog);
      if (chosen_.empty()) return QString();
      const QString path = QString::fromStdString(chosen_.front().string());
      chosen_.pop_front();
      return path;
    });
    doc.SetMessageSink([this](const QString& message) { messages_ << message; });
    if (!app_->InitInstance(arguments)) return false;
    frame_ = app_->MainFrame();
    frame_->SetClock(FixedReportTime);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame_));
    source_ = frame_->SourceView();
    config_ = frame_->ConfigView();
    output_ = frame_->OutputView();
    return true;
  }

  // Clicks a menu item (the next file dialog answers `path`).
  void Menu(int id, const fs::path& path = {}) {
    if (!path.empty()) chosen_.push_back(path);
    QAction* item = frame_->MenuItem(id);
    ASSERT_NE(item, nullptr) << id;
    item->trigger();
  }

  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const fs::path& path = {}) {
    if (!path.empty()) chosen_.push_back(path);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame_;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }

  // Clicks through the menus as a person does: the menu bar's item, then
  // each submenu's, by their texts.
  void ClickMenuPath(const QStringList& texts) {
    QMenuBar* bar = frame_->menuBar();
    QWidget* menu = bar;
    for (const QString& text : texts) {
      const QList<QAction*> actions = menu->actions();
      const auto found = std::find_if(actions.begin(), actions.end(), [&](QAction* a) { return a->text() == text; });
      ASSERT_NE(found, actions.end()) << text.toStdString();
      const QRect place = menu == bar ? bar->actionGeometry(*found) : static_cast<QMenu*>(menu)->actionGeometry(*found);
      QTest::mouseMove(menu, place.center());  // the item's status tip shows
      QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
      if ((*found)->menu() != nullptr) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return (*found)->menu()->isVisible(); }));
        menu = (*found)->menu();
      }
    }
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
  }

  // Double-clicks character `column` of line `line` of `pane`.
  static void DoubleClickLine(CTallyviewView* pane, size_t line, size_t column = 0) {
    const QPoint point = pane->PointOf(pane->text().LineStart(line) + column) + QPoint(2, 0);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, point);
  }

  // The next print goes to the PDF file `pdf` without a dialog.
  void PrintToPdf(const fs::path& pdf) {
    frame_->SetPrinterChooser([pdf](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf.string()));
      return true;
    });
  }

  void Screenshot(QWidget* widget, const char* name) {
    const QString path = QStringLiteral(TALLYVIEW_ARTIFACT_DIR "/%1.png").arg(name);
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
  }

  testsupport::TempRegistryDir registry_;
  fs::path files_;
  std::unique_ptr<CTallyviewApp> app_;
  CMainFrame* frame_ = nullptr;
  CTallyviewView* source_ = nullptr;
  CTallyviewView* config_ = nullptr;
  CTallyviewView* output_ = nullptr;
  std::deque<fs::path> chosen_;
  std::vector<CTallyviewDoc::FileDialog> dialogs_;
  QStringList messages_;
};

TEST_F(TallyviewTest, WindowMenusAcceleratorsAndBars) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(frame_->windowTitle(), QStringLiteral("Tallyview"));

  // Three panes side by side, a third of the window each, fixed pitch.
  const QList<int> sizes = frame_->findChild<QSplitter*>()->sizes();
  ASSERT_EQ(sizes.size(), 3);
  for (int size : sizes) EXPECT_NEAR(size, frame_->width() / 3, 8);
  EXPECT_LT(source_->x(), config_->x());
  EXPECT_LT(config_->x(), output_->x());
  EXPECT_TRUE(QFontInfo(source_->font()).fixedPitch());

  // The menus as resources list them.
  QStringList menus;
  for (QAction* action : frame_->menuBar()->actions()) {
    QStringList items;
    for (QAction* item : action->menu()->actions()) {
      if (item->isSeparator()) {
        items << "-";
      } else if (item->menu() != nullptr) {
        QStringList sub;
        for (QAction* s : item->menu()->actions()) {
          sub << (s->isSeparator() ? QStringLiteral("-")
                                   : s->text() + "=" + QString::number(s->property("commandId").toInt(), 16));
        }
        items << item->text() + "{" + sub.join(",") + "}";
      } else {
        items << item->text() + "=" + QString::number(item->property("commandId").toInt(), 16);
      }
    }
    menus << action->text() + ": " + items.join(", ");
  }
  EXPECT_EQ(menus, (QStringList{
                       "&File: &Open...\tCtrl+O{XML source=8003,Velmar protocol log=8014,-,"
                       "View config file=8004}, &Save\tCtrl+S{XML source=8005,View config file=8006}, "
                       "-, E&xit=e141",
                       "&Edit: &Undo\tCtrl+Z=e12b, -, Cu&t\tCtrl+X=e123, &Copy\tCtrl+C=e122, "
                       "&Paste\tCtrl+V=e125",
                       "&View: &Toolbar=e800, &Status Bar=e801",
                       "Build: Parse\tF7=800c, -, Show block info\tF8=8011",
                       "&Help: &About Tallyview...=e140",
                   }));
  EXPECT_EQ(frame_->MenuItem(ID_BUILD_PARSE)->statusTip(), QStringLiteral("Start"));
  EXPECT_FALSE(frame_->MenuItem(ID_BUILD_SHOW_BLOCK_INFO)->isChecked());

  // The accelerator table.
  QStringList accelerators;
  for (QAction* action : frame_->actions()) {
    accelerators << action->shortcut().toString() + "=" +
                        QString::number(action->property("commandId").toInt(), 16);
  }
  EXPECT_EQ(accelerators, (QStringList{"Ctrl+C=e122", "Ctrl+Ins=e122", "Shift+Del=e123",
                                       "Ctrl+X=e123", "Ctrl+V=e125", "Shift+Ins=e125",
                                       "Alt+Backspace=e12b", "Ctrl+Z=e12b", "Ctrl+N=e100",
                                       "Ctrl+O=e101", "Ctrl+P=e107", "Ctrl+S=e103", "F6=e150",
                                       "Shift+F6=e151", "F7=800c", "F8=8011"}));

  // Tool bar: cut, copy, paste, about; status bar: prompt and indicators.
  QStringList buttons;
  for (QAction* action : frame_->findChild<QToolBar*>()->actions()) {
    buttons << action->toolTip() + "=" + QString::number(action->property("commandId").toInt(), 16);
  }
  EXPECT_EQ(buttons, (QStringList{"Cut=e123", "Copy=e122", "Paste=e125", "About=e140"}));
  EXPECT_EQ(frame_->statusBar()->currentMessage(), QStringLiteral("Ready"));
  EXPECT_EQ(frame_->statusBar()->findChildren<QLabel*>().size(), 3);

  // View menu: the bars go and come back.
  Menu(ID_VIEW_TOOLBAR);
  Menu(ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(frame_->findChild<QToolBar*>()->isVisible());
  EXPECT_FALSE(frame_->statusBar()->isVisible());
  Menu(ID_VIEW_TOOLBAR);
  Menu(ID_VIEW_STATUS_BAR);
  EXPECT_TRUE(frame_->findChild<QToolBar*>()->isVisible());
  EXPECT_TRUE(frame_->statusBar()->isVisible());
}

TEST_F(TallyviewTest, StatusBarIndicatorsShowTheLockKeys) {
  ASSERT_TRUE(Start());
  const auto indicators = [this] {
    QStringList texts;
    for (const char* id : {"ID_INDICATOR_CAPS", "ID_INDICATOR_NUM", "ID_INDICATOR_SCRL"}) {
      texts << frame_->statusBar()->findChild<QLabel*>(QString::fromLatin1(id))->text();
    }
    return texts;
  };
  // The offscreen platform does not tell the locks: the panes stay blank.
  EXPECT_FALSE(ReadLockKeys().has_value());
  EXPECT_EQ(indicators(), QStringList({"", "", ""}));

  LockKeyState locks{true, true, false};
  frame_->SetLockKeyReader([&locks] { return std::optional<LockKeyState>(locks); });
  EXPECT_EQ(indicators(), QStringList({"CAP", "NUM", ""}));
  // A key may have changed them: they are read again.
  locks = {false, true, true};
  source_->setFocus();
  Key(Qt::Key_A);
  EXPECT_EQ(indicators(), QStringList({"", "NUM", "SCRL"}));
  locks = {true, true, true};
  Key(Qt::Key_CapsLock);
  EXPECT_EQ(indicators(), QStringList({"CAP", "NUM", "SCRL"}));
  Screenshot(frame_->statusBar(), "tallyview_status_bar_indicators");
}

TEST_F(TallyviewTest, LoadParseToggleBlockInfoAndScreenshot) {
  WriteFile(files_ / "receipt.xml", "Decoded receipt\r\n" + DecodedReceipt());
  WriteFile(files_ / "receipt.cfg",
            "// receipt titles\r\n"
            "[TRANSFORM]\r\nCommandHumanName=Command\r\n"
            "[PARAM_TEXT_FORMAT]\r\nProductName=8,left upper\r\nCost=7,right\r\n"
            "[PROLOG_EVENT_PARAM]\r\nDocumentNumber, New receipt\r\n"
            "[32]\r\nReceipt <DocumentNumber> by <OperatorName>\r\n"
            "[48]\r\n<ProductName> x<Count> <Cost>\r\n"
            "[BODY]\r\n48\r\n");
  ASSERT_TRUE(Start());
  Menu(ID_FILE_OPEN_XML_SOURCE, files_ / "receipt.xml");
  Menu(ID_FILE_OPEN_VIEW_CONFIG, files_ / "receipt.cfg");
  EXPECT_EQ(source_->Bytes(), testsupport::FileBytes(files_ / "receipt.xml"));
  EXPECT_EQ(dialogs_, (std::vector<CTallyviewDoc::FileDialog>(2, CTallyviewDoc::FileDialog::kOpen)));

  source_->setFocus();
  Key(Qt::Key_F7);
  const std::string titles =
      "New receipt\r\nReceipt 15 by Ivanova\r\n"
      "BREAD    x2   10.00\r\n"
      "MILK     x1    5.50\r\n";
  EXPECT_EQ(output_->Bytes(), kFixedBanner + std::string("\r\n") + titles + "\r\n\r\n" + kDoneLine + "\r\n\r\n");
  Screenshot(frame_, "tallyview_after_parse");

  Key(Qt::Key_F8);
  EXPECT_TRUE(frame_->MenuItem(ID_BUILD_SHOW_BLOCK_INFO)->isChecked());
  Key(Qt::Key_F7);
  const std::string report = output_->Bytes();
  EXPECT_NE(report.find("[TITLES BLOCK]\r\nBREAD    x2   10.00\r\n[DB]\r\n"
                        "INSERT INTO POS_LOG_DETAIL\r\n     Artikul : A1\r\n"),
            std::string::npos);
  EXPECT_NE(report.find("[TITLES BLOCK]\r\nReceipt 15 by Ivanova\r\n[DB]\r\n"
                        "WARNING!!! Parameters are not saving in the database!\r\n"),
            std::string::npos);
  Screenshot(frame_, "tallyview_block_info");

  // The menu item toggles it too, and F8 twice is back to off.
  Menu(ID_BUILD_SHOW_BLOCK_INFO);
  EXPECT_FALSE(frame_->MenuItem(ID_BUILD_SHOW_BLOCK_INFO)->isChecked());
  Key(Qt::Key_F8);
  Key(Qt::Key_F8);
  Key(Qt::Key_F7);
  EXPECT_EQ(output_->Bytes(), kFixedBanner + std::string("\r\n") + titles + "\r\n\r\n" + kDoneLine + "\r\n\r\n");
}

// Memory that runs out while the report goes into its pane is said, and
// the program goes on.
TEST_F(TallyviewTest, AParseThatRunsOutOfMemoryIsReportedAndTheWindowGoesOn) {
  ASSERT_TRUE(Start());
  source_->SetBytes(DecodedReceipt());
  config_->SetBytes("[48]\r\nSale");
  output_->SetBytes(std::string(2 << 20, 'x'));
  {
    testsupport::AllocationWatch watch(1 << 20);  // refuses a copy of the report pane
    Key(Qt::Key_F7);
  }
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0], QString::fromLatin1(kNoMemoryForReport));
  EXPECT_EQ(output_->Bytes(), std::string(2 << 20, 'x'));  // the earlier text stays
  Key(Qt::Key_F7);
  EXPECT_EQ(output_->Bytes().rfind(kFixedBanner, 0), 0u);
}

// A report that the pane cannot take whole (here its index of 99,000 line
// starts, a megabyte, is refused) is shown as far as it fits, whole lines
// and the closing banner, next to the message.
TEST_F(TallyviewTest, AReportThePaneCannotHoldIsShownAsFarAsItFits) {
  ASSERT_TRUE(Start());
  // One transaction; each of 300 title lines printed 330 times.
  std::string config = "[";
  for (int i = 0; i < 329; ++i) config += "48,";
  config += "48]\n";
  for (int i = 0; i < 300; ++i) config += "S\n";
  source_->SetBytes("<TransactionBlock><FunctionNumber>48</FunctionNumber></TransactionBlock>");
  config_->SetBytes(config);
  output_->SetBytes("earlier report");
  {
    testsupport::AllocationWatch watch(768 << 10);
    Key(Qt::Key_F7);
  }
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0], QString::fromLatin1(kNoMemoryForReport));
  const std::string shown = output_->Bytes();
  const std::string head = kFixedBanner + std::string("\r\n");
  const std::string cut = "\r\n\r\n" + std::string(kDoneLine) + "\r\n\r\n";
  ASSERT_EQ(shown.rfind(head, 0), 0u);
  const size_t cutAt = shown.find("----- Report cut");
  ASSERT_NE(cutAt, std::string::npos);
  const size_t lines = (cutAt - head.size()) / 3;  // "S\r\n" each
  ASSERT_GT(lines, 1000u);
  ASSERT_LT(lines, 99000u);
  std::string expected = head;
  for (size_t i = 0; i < lines; ++i) expected += "S\r\n";
  expected += "----- Report cut: not enough memory to show more than " + std::to_string(expected.size()) +
              " bytes -----\r\n" + cut;
  // Compared as a whole, shown in part: a diff of 100,000 lines takes long.
  EXPECT_TRUE(shown == expected) << shown.size() << " bytes ending in "
                                 << shown.substr(shown.size() - std::min<size_t>(shown.size(), 160));
  // The pane knows its lines: every line break starts one.
  EXPECT_EQ(output_->text().LineCount(), static_cast<size_t>(std::count(shown.begin(), shown.end(), '\n')) + 1);
  QTest::keyClick(output_, Qt::Key_End, Qt::ControlModifier);
  Screenshot(frame_, "tallyview_report_as_far_as_it_fits");
}

// The save that fills the disk has released its temporary file before its
// message shows: while the box is open, the folder holds the old file only.
TEST_F(TallyviewTest, ASaveThatFillsTheDiskLeavesNoTemporaryFileBehindItsMessage) {
  ASSERT_TRUE(Start());
  app_->Document().SetMessageSink(nullptr);  // the message box itself
  WriteFile(files_ / "full.xml", "before");
  source_->SetBytes(std::string(64 << 10, 'x'));
  QString text;
  std::vector<std::string> whileShown;
  QImage shot;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    for (const auto& entry : fs::directory_iterator(files_)) whileShown.push_back(entry.path().filename().string());
    shot = box->grab().toImage();
    box->button(QMessageBox::Ok)->click();
  });
  {
    testsupport::FileSizeLimit limit(4096);
    Menu(ID_FILE_SAVE_XML_SOURCE, files_ / "full.xml");
  }
  EXPECT_EQ(text.toStdString(), "Cannot save " + (files_ / "full.xml").string() + ".\nFile too large");
  EXPECT_EQ(whileShown, std::vector<std::string>{"full.xml"});
  EXPECT_EQ(testsupport::FileBytes(files_ / "full.xml"), "before");
  EXPECT_TRUE(shot.save(QStringLiteral(TALLYVIEW_ARTIFACT_DIR "/tallyview_save_file_too_large.png")));
}

TEST_F(TallyviewTest, EmptyPanesAddTheirMessagesToTheReport) {
  ASSERT_TRUE(Start());
  output_->SetBytes("earlier report");
  Key(Qt::Key_F7);
  EXPECT_EQ(output_->Bytes(), "earlier report\r\nLoad xml log file!\r\nLoad view confg file!");
}

TEST_F(TallyviewTest, DoubleClickOnAHeaderFindsTheFunctionInTheSource) {
  ASSERT_TRUE(Start());
  // Function numbers as long as the longest header (253 characters) and
  // one longer.
  const std::string longest = "<FunctionNumber>" + std::string(253, '4') + "</FunctionNumber>";
  const std::string longer = "<FunctionNumber>" + std::string(254, '4') + "</FunctionNumber>";
  source_->SetBytes(DecodedReceipt() + longest + "\r\n" + longer + "\r\n");
  config_->SetBytes("[32]\r\n[48]\r\n[48,49]\r\n[ 48 ]\r\n[48]" + std::string(296, ' ') + "x\r\n[" +
                    std::string(296, '4') + "]\r\nSale <Summa>\r\n[" + std::string(253, '4') + "]\r\n[" +
                    std::string(254, '4') + "]");
  const std::string needle = "<FunctionNumber>48</FunctionNumber>";
  const size_t first = DecodedReceipt().find(needle);

  DoubleClickLine(config_, 1);
  EXPECT_EQ(source_->SelBytes(), needle);
  EXPECT_EQ(source_->text().SelStart(), first);
  // The configuration pane selects the word under the pointer as usual.
  EXPECT_TRUE(config_->text().HasSelection());

  DoubleClickLine(config_, 0);
  EXPECT_EQ(source_->SelBytes(), "<FunctionNumber>32</FunctionNumber>");

  // Only the first 255 characters of a line count.
  DoubleClickLine(config_, 4);
  EXPECT_EQ(source_->SelBytes(), needle);

  // A header whose text between the brackets is not found leaves the caret
  // at the start of the source.
  for (size_t line : {2, 3}) {
    DoubleClickLine(config_, 1);
    DoubleClickLine(config_, line);
    EXPECT_FALSE(source_->text().HasSelection()) << line;
    EXPECT_EQ(source_->text().caret(), 0u) << line;
  }
  // A header of 255 characters is one; of 256, its "]" is past the 255
  // characters read, and it is none.
  DoubleClickLine(config_, 7);
  EXPECT_EQ(source_->SelBytes(), longest);

  // A line that is no header (within its first 255 characters) does nothing.
  for (size_t line : {5, 6, 8}) {
    DoubleClickLine(config_, 1);
    DoubleClickLine(config_, line);
    EXPECT_EQ(source_->SelBytes(), needle) << line;
  }

  // In the source pane a double click selects a word and nothing else.
  DoubleClickLine(source_, 1, 4);
  EXPECT_EQ(source_->SelBytes(), "Password");
}

TEST_F(TallyviewTest, TheFunctionFoundFarDownIsScrolledIntoView) {
  ASSERT_TRUE(Start());
  // Lines ending in LF, CR and CR LF before the receipt.
  std::string filler;
  for (int i = 0; i < 300; ++i) filler += "line " + std::to_string(i) + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n");
  source_->SetBytes(filler + DecodedReceipt());
  config_->SetBytes("[48]");
  DoubleClickLine(config_, 0);
  const std::string needle = "<FunctionNumber>48</FunctionNumber>";
  EXPECT_EQ(source_->SelBytes(), needle);
  EXPECT_EQ(source_->text().SelStart(), filler.size() + DecodedReceipt().find(needle));
  EXPECT_TRUE(source_->viewport()->rect().contains(source_->PointOf(source_->text().SelStart())));
  Screenshot(frame_, "tallyview_function_found");
}

TEST_F(TallyviewTest, PanesGiveBackTheBytesTheyWereGiven) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string contents[] = {
      "a\r\nb\nc\rd\r\r\n\n\re",
      "\r\n\r\n",
      "\n\nx\n",
      "\r",
      "\x98\xC0\xFF\xA0\xAD" "\r\n" + all + all,
      "line\r\n\r",
      "",
  };
  ASSERT_TRUE(Start());
  int n = 0;
  for (const std::string& bytes : contents) {
    const fs::path in = files_ / ("in" + std::to_string(n));
    const fs::path out = files_ / ("out" + std::to_string(n++));
    WriteFile(in, bytes);
    Menu(ID_FILE_OPEN_XML_SOURCE, in);
    Menu(ID_FILE_SAVE_XML_SOURCE, out);
    EXPECT_EQ(testsupport::FileBytes(out), bytes) << n;
    Menu(ID_FILE_OPEN_VIEW_CONFIG, in);
    Menu(ID_FILE_SAVE_VIEW_CONFIG, out);
    EXPECT_EQ(testsupport::FileBytes(out), bytes) << n;
  }

  // After an edit the line ends stay as they were.
  WriteFile(files_ / "mixed", "one\ntwo\r\nthree\rfour\n\xC0\x98");
  Menu(ID_FILE_OPEN_XML_SOURCE, files_ / "mixed");
  source_->setFocus();
  QTest::keyClick(source_, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(source_, "X");
  QTest::keyClick(source_, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(source_, Qt::Key_Return);
  QTest::keyClicks(source_, "end");
  Menu(ID_FILE_SAVE_XML_SOURCE, files_ / "mixed.out");
  EXPECT_EQ(testsupport::FileBytes(files_ / "mixed.out"), "Xone\ntwo\r\nthree\rfour\n\xC0\x98\nend");
}

TEST_F(TallyviewTest, FrameworkOpenAndSaveFollowThePaneIndex) {
  ASSERT_TRUE(Start());
  source_->SetBytes("source text");
  config_->SetBytes("config text");
  // No per-pane command yet: Save asks for no file and writes none, and
  // the status bar says which command chooses a pane.
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(app_->Document().PaneIndex(), -1);
  EXPECT_EQ(frame_->statusBar()->currentMessage(), QString::fromLatin1(kNoPaneChosen));

  // After File > Open > View config file, Ctrl+S writes the configuration
  // pane to the file it came from, without asking, and the status bar says
  // so (the journal was not saved).
  WriteFile(files_ / "view.cfg", "[48]\r\nSale");
  Menu(ID_FILE_OPEN_VIEW_CONFIG, files_ / "view.cfg");
  config_->SetBytes("[48]\r\nSale!");
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(dialogs_ == std::vector<CTallyviewDoc::FileDialog>{CTallyviewDoc::FileDialog::kOpen});
  EXPECT_EQ(testsupport::FileBytes(files_ / "view.cfg"), "[48]\r\nSale!");
  const auto saved = [](const char* pane, const fs::path& file) { return std::string(pane) + " saved to " + file.string(); };
  const auto status = [this] { return frame_->statusBar()->currentMessage().toStdString(); };
  EXPECT_EQ(status(), saved("View config file", files_ / "view.cfg"));
  Screenshot(frame_, "tallyview_status_after_save");
  // A pane saved elsewhere (File > Save > View config file, clicked in the
  // menus) keeps that file as its own; each save names its file.
  chosen_.push_back(files_ / "first");
  ClickMenuPath({"&File", "&Save\tCtrl+S", "View config file"});
  EXPECT_EQ(testsupport::FileBytes(files_ / "first"), "[48]\r\nSale!");
  EXPECT_EQ(status(), saved("View config file", files_ / "first"));
  config_->SetBytes("[48]\r\nSale?");
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(testsupport::FileBytes(files_ / "first"), "[48]\r\nSale?");
  EXPECT_EQ(testsupport::FileBytes(files_ / "view.cfg"), "[48]\r\nSale!");
  EXPECT_EQ(status(), saved("View config file", files_ / "first"));

  // Ctrl+O loads into the configuration pane too, lists the file and makes
  // it the pane's.
  WriteFile(files_ / "other.cfg", "[1]\r\nOther");
  Key(Qt::Key_O, Qt::ControlModifier, files_ / "other.cfg");
  EXPECT_EQ(config_->Bytes(), "[1]\r\nOther");
  EXPECT_EQ(source_->Bytes(), "source text");
  EXPECT_EQ(app_->Document().PaneFile(1).toStdString(), (files_ / "other.cfg").string());
  // Ctrl+N forgets the name: the next Ctrl+S asks again.
  Key(Qt::Key_N, Qt::ControlModifier);
  Key(Qt::Key_S, Qt::ControlModifier, files_ / "second");
  EXPECT_EQ(testsupport::FileBytes(files_ / "second"), "[1]\r\nOther");
  EXPECT_EQ(config_->Bytes(), "[1]\r\nOther");
  EXPECT_EQ(status(), saved("View config file", files_ / "second"));
  // A save that fails says so in a box, and the status bar no longer
  // names a file.
  Menu(ID_FILE_SAVE_VIEW_CONFIG, files_ / "no-such-folder" / "third");
  EXPECT_EQ(messages_.size(), 1);
  EXPECT_EQ(status(), "Ready");

  RecentFileList recent;
  recent.ReadList();
  EXPECT_EQ(recent.Files(), (std::vector<std::string>{(files_ / "second").string(),
                                                       (files_ / "other.cfg").string()}));
}

TEST_F(TallyviewTest, RecentFileListKeepsFourEntries) {
  ASSERT_TRUE(Start());
  for (const char* name : {"a", "b", "c", "d", "e", "b"}) {
    WriteFile(files_ / name, name);
    Key(Qt::Key_O, Qt::ControlModifier, files_ / name);
  }
  RecentFileList recent;
  recent.ReadList();
  EXPECT_EQ(recent.Files(),
            (std::vector<std::string>{(files_ / "b").string(), (files_ / "e").string(),
                                      (files_ / "d").string(), (files_ / "c").string()}));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tallyview\\Tallyview\\Recent File List",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// The file named on the command line is shown in the source pane and is
// that pane's own file: Ctrl+S writes the pane back to it, and to no
// other.
TEST_F(TallyviewTest, FileNamedOnTheCommandLineIsShownInTheSourcePane) {
  const std::string journal = "Decoded receipt\r\n" + DecodedReceipt() + "tail\n\xC0\x98\r";
  WriteFile(files_ / "named.xml", journal);
  WriteFile(files_ / "view.cfg", "[48]\r\nSale");
  ASSERT_TRUE(Start({QString::fromStdString((files_ / "named.xml").string())}));
  EXPECT_EQ(source_->Bytes(), journal);
  EXPECT_EQ(config_->Bytes(), "");
  EXPECT_EQ(app_->Document().PaneFile(0).toStdString(), (files_ / "named.xml").string());
  RecentFileList recent;
  recent.ReadList();
  EXPECT_EQ(recent.Files(), std::vector<std::string>{(files_ / "named.xml").string()});
  EXPECT_EQ(frame_->statusBar()->currentMessage(), QStringLiteral("Ready"));
  Screenshot(frame_, "tallyview_command_line_file");

  // Ctrl+S writes it back byte for byte, without a dialog; an edit is saved
  // to it too.
  fs::remove(files_ / "named.xml");
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(testsupport::FileBytes(files_ / "named.xml"), journal);
  source_->setFocus();
  QTest::keyClick(source_, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(source_, "X");
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(testsupport::FileBytes(files_ / "named.xml"), "X" + journal);
  EXPECT_TRUE(dialogs_.empty());

  // The configuration pane, once loaded, is saved to its own file; the
  // journal keeps its bytes.
  Menu(ID_FILE_OPEN_VIEW_CONFIG, files_ / "view.cfg");
  config_->SetBytes("[48]\r\nSale <Summa>");
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(testsupport::FileBytes(files_ / "view.cfg"), "[48]\r\nSale <Summa>");
  EXPECT_EQ(testsupport::FileBytes(files_ / "named.xml"), "X" + journal);
  app_.reset();

  // Ctrl+O before any per-pane command does the same.
  ASSERT_TRUE(Start());
  Key(Qt::Key_O, Qt::ControlModifier, files_ / "view.cfg");
  EXPECT_EQ(source_->Bytes(), "[48]\r\nSale <Summa>");
  EXPECT_EQ(config_->Bytes(), "");
  source_->SetBytes("[1]\r\nOther");
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(testsupport::FileBytes(files_ / "view.cfg"), "[1]\r\nOther");
  EXPECT_EQ(testsupport::FileBytes(files_ / "named.xml"), "X" + journal);
}

// A file that cannot be opened or read, whichever command names it, is
// said at once with the reason and changes nothing: no pane, no pane's
// file, no recent-file list. A sparse file of a terabyte claims more than
// memory holds; /proc/self/mem opens but fails its first read (EIO).
TEST_F(TallyviewTest, FilesThatCannotBeReadAreSaidAndChangeNothing) {
  const fs::path huge = files_ / "huge.xml";
  {
    std::ofstream create(huge);
  }
  fs::resize_file(huge, uintmax_t{1} << 40);
  const struct {
    fs::path path;
    std::string message;
  } files[] = {
      {files_ / "missing.xml", "Cannot open %1.\nNo such file or directory"},
      {"/proc/self/mem", "Cannot read %1.\nInput/output error"},
      {huge, "Cannot read %1.\nNot enough memory"},
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> step;
  } commands[] = {
      {"XML source", [this](const fs::path& p) { Menu(ID_FILE_OPEN_XML_SOURCE, p); }},
      {"view config", [this](const fs::path& p) { Menu(ID_FILE_OPEN_VIEW_CONFIG, p); }},
      {"protocol log", [this](const fs::path& p) { Menu(ID_FILE_OPEN_PROTOCOL_LOG, p); }},
      {"Ctrl+O", [this](const fs::path& p) { Key(Qt::Key_O, Qt::ControlModifier, p); }},
  };
  WriteFile(files_ / "kept.xml", "kept");
  ASSERT_TRUE(Start());
  Menu(ID_FILE_OPEN_XML_SOURCE, files_ / "kept.xml");
  config_->SetBytes("[48]");
  for (const auto& file : files) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(command.what) + " " + file.path.string());
      messages_.clear();
      command.step(file.path);
      ASSERT_EQ(messages_.size(), 1);
      EXPECT_EQ(messages_[0], QString::fromStdString(file.message).arg(QString::fromStdString(file.path.string())));
      EXPECT_EQ(source_->Bytes(), "kept");
      EXPECT_EQ(config_->Bytes(), "[48]");
      EXPECT_EQ(app_->Document().PaneFile(0).toStdString(), (files_ / "kept.xml").string());
      EXPECT_EQ(app_->Document().PaneFile(1), QString());
    }
  }
  RecentFileList recent;
  recent.ReadList();
  EXPECT_TRUE(recent.Files().empty());
  app_.reset();

  // Named on the command line: said, not listed, and the program does not
  // start.
  for (const auto& file : files) {
    SCOPED_TRACE(file.path.string());
    messages_.clear();
    EXPECT_FALSE(Start({QString::fromStdString(file.path.string())}));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_[0], QString::fromStdString(file.message).arg(QString::fromStdString(file.path.string())));
    recent.ReadList();
    EXPECT_TRUE(recent.Files().empty());
  }
}

TEST_F(TallyviewTest, ProtocolLogImportFillsTheSourcePane) {
  WriteFile(files_ / "protocol.log",
            "09:00|POS1|SALE|FunctionNumber<48>,Summa<10.00>\r\n\r\n09:01|POS1|X|FunctionNumber<2>\r\n");
  ASSERT_TRUE(Start());
  source_->SetBytes("replaced");
  config_->SetBytes("[48]\r\nSale <Summa>");
  Menu(ID_FILE_OPEN_PROTOCOL_LOG, files_ / "protocol.log");
  EXPECT_EQ(app_->Document().PaneIndex(), 0);
  EXPECT_EQ(source_->Bytes(),
            "<Journal>\r\n  <JournalEntry>\r\n    <FunctionNumber>48</FunctionNumber>\r\n"
            "    <Summa>10.00</Summa>\r\n  </JournalEntry>\r\n</Journal>\r\n"
            "<Journal>\r\n  <JournalEntry>\r\n    <FunctionNumber>2</FunctionNumber>\r\n"
            "  </JournalEntry>\r\n</Journal>\r\n");
  Key(Qt::Key_F7);
  EXPECT_EQ(output_->Bytes(),
            kFixedBanner + std::string("\r\nSale 10.00\r\n/2\r\n\r\n\r\n") + kDoneLine + "\r\n\r\n");

  // A log that cannot be read changes nothing and says why.
  Menu(ID_FILE_OPEN_PROTOCOL_LOG, files_ / "missing.log");
  EXPECT_NE(source_->Bytes().find("<Summa>10.00</Summa>"), std::string::npos);
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Cannot open "))) << messages_[0].toStdString();

  // The pane holds Journal blocks, not the log nor the file it held
  // before: Ctrl+S asks where to write them.
  WriteFile(files_ / "before.xml", "before");
  Menu(ID_FILE_OPEN_XML_SOURCE, files_ / "before.xml");
  Menu(ID_FILE_OPEN_PROTOCOL_LOG, files_ / "protocol.log");
  Key(Qt::Key_S, Qt::ControlModifier, files_ / "journal.xml");
  EXPECT_EQ(testsupport::FileBytes(files_ / "before.xml"), "before");
  EXPECT_NE(testsupport::FileBytes(files_ / "protocol.log").find("09:00|POS1"), std::string::npos);
  EXPECT_EQ(testsupport::FileBytes(files_ / "journal.xml"), source_->Bytes());
}

TEST_F(TallyviewTest, FilesThatCannotBeReadOrWrittenAreReported) {
  ASSERT_TRUE(Start());
  source_->SetBytes("kept");
  Menu(ID_FILE_OPEN_XML_SOURCE, files_ / "missing.xml");
  EXPECT_EQ(source_->Bytes(), "kept");
  Menu(ID_FILE_SAVE_XML_SOURCE, files_ / "no-such-dir" / "x.xml");
  EXPECT_EQ(messages_.size(), 2);
  // A write the disk cuts short (here the file size limit, as a full disk
  // would) is reported, and the file keeps what it held.
  WriteFile(files_ / "full.xml", "before");
  {
    testsupport::FileSizeLimit limit(2);
    Menu(ID_FILE_SAVE_XML_SOURCE, files_ / "full.xml");
  }
  ASSERT_EQ(messages_.size(), 3);
  EXPECT_EQ(messages_[2].toStdString(), "Cannot save " + (files_ / "full.xml").string() + ".\nFile too large");
  EXPECT_EQ(testsupport::FileBytes(files_ / "full.xml"), "before");
  // A cancelled dialog does nothing at all.
  Menu(ID_FILE_OPEN_XML_SOURCE);
  EXPECT_EQ(source_->Bytes(), "kept");
  EXPECT_EQ(messages_.size(), 3);
}

// A FIFO or a device named for a pane is refused at once with the reason:
// none is waited on (a FIFO without a writer would hold the window), read
// or written.
TEST_F(TallyviewTest, FifosAndDevicesAreRefusedWithoutWaiting) {
  const fs::path fifo = files_ / "live.xml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, files_ / "link.xml");
  const std::string fifo_reason = "a FIFO, not a regular file";
  const std::string device_reason = "a character device, not a regular file";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> step;
    fs::path path;
    std::string message;  // the first line of the report, then the reason
    std::string reason;
  };
  const auto menu = [this](int id) { return [this, id](const fs::path& path) { Menu(id, path); }; };
  const Case cases[] = {
      {"XML source", menu(ID_FILE_OPEN_XML_SOURCE), fifo, "Cannot open", fifo_reason},
      {"view config", menu(ID_FILE_OPEN_VIEW_CONFIG), files_ / "link.xml", "Cannot open", fifo_reason},
      {"protocol log", menu(ID_FILE_OPEN_PROTOCOL_LOG), fifo, "Cannot open", fifo_reason},
      {"Ctrl+O", [this](const fs::path& path) { Key(Qt::Key_O, Qt::ControlModifier, path); }, fifo,
       "Cannot open", fifo_reason},
      {"device", menu(ID_FILE_OPEN_XML_SOURCE), "/dev/zero", "Cannot open", device_reason},
      {"save", menu(ID_FILE_SAVE_XML_SOURCE), fifo, "Cannot save", fifo_reason},
      {"print", [this](const fs::path& path) {
         PrintToPdf(path);
         Key(Qt::Key_P, Qt::ControlModifier);
       }, fifo, "Cannot print to", fifo_reason},
  };
  ASSERT_TRUE(Start());
  source_->SetBytes("kept");
  config_->SetBytes("[48]");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.clear();
    FifoRelease release(fifo);
    c.step(c.path);
    EXPECT_FALSE(release.Finish()) << "waited on the FIFO";
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_[0].toStdString(), c.message + " " + c.path.string() + ".\n" + c.reason);
    EXPECT_EQ(source_->Bytes(), "kept");
    EXPECT_EQ(config_->Bytes(), "[48]");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  app_.reset();

  // Named on the command line: the program says why and does not start.
  messages_.clear();
  FifoRelease release(fifo);
  EXPECT_FALSE(Start({QString::fromStdString(fifo.string())}));
  EXPECT_FALSE(release.Finish()) << "waited on the FIFO";
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_[0].toStdString(), "Cannot open " + fifo.string() + ".\n" + fifo_reason);
}

// The print dialog as a person uses it: "Print to File (PDF)", an output
// file that is not a regular file, OK. Each is refused at once with the
// reason and the dialog stays open for another name; nothing opened the
// FIFO (the reader end held here would see a writer come and go as
// POLLHUP). A regular file then prints. The device is a null device of the
// test's own (root may make one), so a regression writes to no device of
// the machine's.
TEST_F(TallyviewTest, ThePrintDialogRefusesAFifoBeforeOpeningIt) {
  const fs::path fifo = files_ / "print.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, files_ / "link.pdf");
  fs::create_directory(files_ / "folder");
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  struct Refused {
    fs::path path;
    std::string reason;
  };
  std::vector<Refused> refused = {
      {fifo, "a FIFO, not a regular file"},
      {files_ / "link.pdf", "a FIFO, not a regular file"},
      {files_ / "folder", "a folder, not a regular file"},
  };
  const fs::path device = files_ / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    refused.push_back({device, "a character device, not a regular file"});
  } else {
    std::cout << "[ SKIPPED  ] the device case: this user may not make a device\n";
  }
  const fs::path pdf = files_ / "printed.pdf";
  ASSERT_TRUE(Start());
  frame_->SetPrinterChooser(nullptr);
  output_->SetBytes("printed");
  output_->setFocus();

  // Message boxes of the dialog's own checks, answered No (or closed).
  QStringList ownChecks;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&ownChecks] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    ownChecks << box->text();
    if (box->escapeButton() != nullptr) {
      box->escapeButton()->click();
    } else {
      box->reject();
    }
  });
  answer.start(20);

  std::vector<QStringList> said;
  std::vector<bool> open;
  QImage shot;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(printers != nullptr && name != nullptr);
    printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
    ASSERT_TRUE(name->isEnabled());
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    const auto type = [name](const fs::path& path) {
      name->selectAll();
      QTest::keyClicks(name, QString::fromStdString(path.string()));
    };
    for (const auto& c : refused) {
      messages_.clear();
      type(c.path);
      QTest::mouseClick(ok, Qt::LeftButton);
      said.push_back(messages_);
      open.push_back(dialog->isVisible());
    }
    shot = dialog->grab().toImage();
    type(pdf);
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  Key(Qt::Key_P, Qt::ControlModifier);
  answer.stop();

  pollfd hangup{reader, POLLIN, 0};
  ASSERT_EQ(poll(&hangup, 1, 0), 0) << "a writer opened the FIFO";
  ::close(reader);
  EXPECT_EQ(ownChecks, QStringList());
  ASSERT_EQ(said.size(), refused.size());
  for (size_t i = 0; i < said.size(); ++i) {
    SCOPED_TRACE(refused[i].path.string());
    EXPECT_EQ(said[i], QStringList{QString::fromStdString("Cannot print to " + refused[i].path.string() + ".\n" +
                                                          refused[i].reason)});
    EXPECT_TRUE(open[i]);
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(testsupport::FileBytes(pdf).substr(0, 5), "%PDF-");
  EXPECT_TRUE(shot.save(QStringLiteral(TALLYVIEW_ARTIFACT_DIR "/tallyview_print_dialog_refused.png")));
}

TEST_F(TallyviewTest, PrintsTheActivePaneAndEditsThroughTheToolBar) {
  ASSERT_TRUE(Start());
  source_->SetBytes("<TransactionBlock>\r\n  <FunctionNumber>48</FunctionNumber>\r\n</TransactionBlock>");
  config_->SetBytes("[48]\r\nSale");
  const fs::path pdf = files_ / "config.pdf";
  PrintToPdf(pdf);
  config_->setFocus();
  Key(Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(testsupport::FileBytes(pdf).substr(0, 5), "%PDF-");
  frame_->SetPrinterChooser([](QPrinter&) { return false; });
  fs::remove(pdf);
  Key(Qt::Key_P, Qt::ControlModifier);
  EXPECT_FALSE(fs::exists(pdf));

  // Select the source, copy with the tool bar, F6 to the configuration
  // pane, paste with the tool bar.
  source_->setFocus();
  source_->selectAll();
  QToolBar* bar = frame_->findChild<QToolBar*>();
  QTest::mouseClick(bar->widgetForAction(bar->actions()[1]), Qt::LeftButton);
  Key(Qt::Key_F6);
  EXPECT_EQ(frame_->ActiveView(), config_);
  config_->selectAll();
  QTest::mouseClick(bar->widgetForAction(bar->actions()[2]), Qt::LeftButton);
  EXPECT_EQ(config_->Bytes(), source_->Bytes());
  Key(Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(frame_->ActiveView(), source_);
}

TEST_F(TallyviewTest, EditControlMenuAndTypedLineBreaks) {
  ASSERT_TRUE(Start());
  output_->SetBytes("a\r\nb\rc\r\nd");
  output_->setFocus();
  // Enter ends a line as most lines of the text end.
  QTest::keyClick(output_, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(output_, Qt::Key_Return);
  QTest::keyClicks(output_, "e");
  EXPECT_EQ(output_->Bytes(), "a\r\nb\rc\r\nd\r\ne");

  // The right button opens the edit control's menu.
  QGuiApplication::clipboard()->clear();
  auto menu_command = [this](const QString& text) {
    const QPoint at = output_->PointOf(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, output_->viewport()->mapToGlobal(at));
    QApplication::sendEvent(output_->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return std::string();
    QStringList items;
    for (QAction* action : menu->actions()) {
      items << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : " (off)"));
      if (action->text() == text) action->trigger();
    }
    menu->close();
    return items.join(QLatin1Char('|')).toStdString();
  };
  EXPECT_EQ(menu_command(QStringLiteral("Select &All")),
            "&Undo|-|Cu&t (off)|&Copy (off)|&Paste (off)|&Delete (off)|-|Select &All");
  EXPECT_EQ(output_->SelBytes(), output_->Bytes());
  menu_command(QStringLiteral("&Copy"));
  menu_command(QStringLiteral("&Delete"));
  EXPECT_EQ(output_->Bytes(), "");
  // Pasted line breaks, whatever they were, become the pane's: here LF.
  config_->SetBytes("x\ny\nz");
  config_->setFocus();
  QTest::keyClick(config_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(config_->Bytes(), "a\nb\nc\nd\nex\ny\nz");
  // Undo through the menu of the window brings back the deleted text.
  output_->setFocus();
  Menu(ID_EDIT_UNDO);
  EXPECT_EQ(output_->Bytes(), "a\r\nb\rc\r\nd\r\ne");
}

// Waits for a poppler tool the test started, up to a deadline; past it the
// tool is killed and the test fails saying so.
bool FinishedInTime(QProcess& process) {
  constexpr int kDeadlineMs = 60000;
  if (process.waitForFinished(kDeadlineMs)) return true;
  process.kill();
  process.waitForFinished(5000);
  ADD_FAILURE() << process.program().toStdString() << " still running after its deadline of "
                << kDeadlineMs / 1000 << " s, killed";
  return false;
}

// The text of a printed PDF as pdftotext reads it back (UTF-8, a form feed
// after each page).
std::string PdfText(const fs::path& pdf) {
  const QString program = QStringLiteral(TALLYVIEW_PDFTOTEXT);
  if (!QFileInfo(program).isExecutable()) {
    ADD_FAILURE() << "pdftotext is missing: scripts/setup installs poppler-utils";
    return {};
  }
  QProcess process;
  process.start(program, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QString::fromStdString(pdf.string()),
                          QStringLiteral("-")});
  if (!FinishedInTime(process)) return {};
  return process.readAllStandardOutput().toStdString();
}

TEST_F(TallyviewTest, PrintingPutsEveryLineOfThePaneOnPages) {
  ASSERT_TRUE(Start());
  std::string text;
  std::string expected;
  for (int i = 0; i < 150; ++i) {
    text += "line " + std::to_string(i) + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n");
    expected += "line " + std::to_string(i) + "\n";
  }
  std::string digits;
  for (int i = 0; i < 30; ++i) digits += "0123456789";
  text += "\xC8\xF2\xEE\xE3\xEE 10.00\r\n" + digits;
  expected += "\xD0\x98\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE 10.00\n";  // the 1251 bytes, in UTF-8
  output_->SetBytes(text);
  const fs::path pdf = files_ / "report.pdf";
  PrintToPdf(pdf);
  output_->setFocus();
  Key(Qt::Key_P, Qt::ControlModifier);
  const std::string printed = PdfText(pdf);
  // Three pages, each ending in a form feed.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 3);
  std::vector<std::string> rows;
  std::stringstream in(printed);
  for (std::string row; std::getline(in, row);) {
    std::erase(row, '\f');
    if (!row.empty()) rows.push_back(row);
  }
  ASSERT_GT(rows.size(), 152u);
  std::string lines;
  for (size_t i = 0; i < 151; ++i) lines += rows[i] + "\n";
  EXPECT_EQ(lines, expected);
  // The 300 digits continue on the rows after their first.
  std::string wrapped;
  for (size_t i = 151; i < rows.size(); ++i) wrapped += rows[i];
  EXPECT_EQ(wrapped, digits);
}

// The first page of a printed PDF as poppler's pdftoppm draws it.
QImage PdfPage(const fs::path& pdf) {
  const QString program = QStringLiteral(TALLYVIEW_PDFTOPPM);
  if (!QFileInfo(program).isExecutable()) {
    ADD_FAILURE() << "pdftoppm is missing: scripts/setup installs poppler-utils";
    return {};
  }
  const fs::path png = fs::path(pdf).replace_extension();
  QProcess process;
  process.start(program, {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                          QStringLiteral("-singlefile"), QString::fromStdString(pdf.string()),
                          QString::fromStdString(png.string())});
  if (!FinishedInTime(process)) return {};
  return QImage(QString::fromStdString(png.string() + ".png"));
}

// Control bytes, and a byte that 1251 lacks, are drawn as marks of their
// own in the panes and in the printout: each prints unlike a blank and
// unlike the others, and the pane keeps the bytes.
TEST_F(TallyviewTest, ControlBytesShowAndPrintAsMarks) {
  ASSERT_TRUE(Start());
  auto printed = [this](char byte) {
    const std::string bytes = std::string("A") + byte + "B";
    output_->SetBytes(bytes);
    EXPECT_EQ(output_->Bytes(), bytes);
    const fs::path pdf = files_ / "mark.pdf";
    PrintToPdf(pdf);
    output_->setFocus();
    Key(Qt::Key_P, Qt::ControlModifier);
    return PdfPage(pdf);
  };
  const QImage blank = printed(' ');
  ASSERT_FALSE(blank.isNull());
  const struct {
    char byte;
    const char* name;
  } bytes[] = {{'\x1B', "ESC"}, {'\x01', "SOH"}, {'\x02', "STX"}, {'\0', "NUL"}, {'\x98', "0x98"}};
  std::vector<QImage> pages;
  for (const auto& b : bytes) {
    pages.push_back(printed(b.byte));
    EXPECT_NE(pages.back(), blank) << b.name;
    for (size_t i = 0; i + 1 < pages.size(); ++i) EXPECT_NE(pages.back(), pages[i]) << b.name;
  }
  EXPECT_TRUE(pages.front().save(QStringLiteral(TALLYVIEW_ARTIFACT_DIR "/tallyview_printed_esc.png")));

  using namespace std::string_literals;
  source_->SetBytes("\x1B" "E\x01SALES INVOICE\r\nNUL STX 0x98: \x00\x02\x98\r\n"s);
  Screenshot(frame_, "tallyview_control_bytes");
}

TEST_F(TallyviewTest, AboutBoxAndExitWithoutQuestions) {
  ASSERT_TRUE(Start());
  QString title;
  QStringList lines;
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    title = about->windowTitle();
    Screenshot(about, "tallyview_about");
    for (const QLabel* label : about->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) lines << label->text();
    }
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
  });
  QToolBar* bar = frame_->findChild<QToolBar*>();
  QTest::mouseClick(bar->widgetForAction(bar->actions()[3]), Qt::LeftButton);
  EXPECT_EQ(title, QStringLiteral("About Tallyview"));
  EXPECT_EQ(lines, QStringList{QStringLiteral("Tallyview Version 1.3")});

  source_->setFocus();
  QTest::keyClicks(source_, "unsaved");
  Menu(ID_APP_EXIT);
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
