#include "designer/app/TMainForm.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "designer/SampleReceipt.h"
#include "platform/memo/qt/ByteMemo.h"
#include "designer/app/DataLinkDialog.h"
#include "designer/app/DirectoryListBox.h"
#include "designer/app/DragListBox.h"
#include "designer/app/DriveComboBox.h"
#include "designer/app/FileListBox.h"
#include "designer/app/FilterComboBox.h"
#include "designer/app/MaskwrightApplication.h"
#include "designer/app/ReplaceDialog.h"
#include "designer/app/TForm2.h"
#include "designer/app/TForm3.h"
#include "engine/CollectingFilter.h"
#include "engine/StreamCorpus.h"
#include "platform/registry/Registry.h"
#include "platform/text/AnsiText.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OdbcConfigDir.h"
#include "testsupport/OffscreenApplication.h"
#include "testsupport/TempRegistryDir.h"

namespace {

namespace fs = std::filesystem;

std::string Ansi(const char* utf8) { return platform::Utf8ToAnsi(utf8); }

// The text area's bytes for a stream: the engine's output, fed one byte at a
// time, each line followed by CR LF.
std::string EngineText(PosType type, const std::string& bytes) {
  CollectingFilter filter;
  filter.Init();
  for (unsigned char c : bytes) filter.Process(type, &c, 1);
  std::string text;
  for (const auto& out : filter.outputs()) text += std::string(out.text.c_str()) + "\r\n";
  return text;
}

// Runs act on the modal dialog that opens next.
void WhenModal(std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    act(modal);
  });
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Types text as a keyboard does: one key press per character, with the
// character as the key's text (keyClicks knows Latin letters only).
void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(ch.toUpper().unicode()), QString(ch), {});
  }
}

class MainFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::OffscreenApplication<MaskwrightApplication>("maskwright_test");
  }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "maskwright_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }

  void TearDown() override {
    form_.reset();
    fs::remove_all(dir_);
  }

  void Open() {
    form_ = std::make_unique<TMainForm>();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }

  void Close() {
    form_->close();
    form_.reset();
  }

  // Opens a folder as a user does: a double click on the root and then on
  // each folder of the path in the folder list.
  void OpenFolder(const fs::path& folder) {
    DoubleClickItem(form_->DirectoryListBox1, QStringLiteral("/"), Qt::UserRole);
    ASSERT_EQ(form_->DirectoryListBox1->Directory(), QStringLiteral("/"));
    EXPECT_EQ(form_->DriveComboBox1->currentText(), QStringLiteral("/"));
    fs::path path = "/";
    for (const auto& part : fs::canonical(folder).relative_path()) {
      path /= part;
      DoubleClickItem(form_->DirectoryListBox1, QString::fromStdString(path.string()), Qt::UserRole);
      ASSERT_EQ(form_->DirectoryListBox1->Directory(), QString::fromStdString(path.string()));
    }
  }

  static void DoubleClickItem(QListWidget* list, const QString& value, int role = Qt::DisplayRole) {
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      if (item->data(role).toString() != value) continue;
      list->scrollToItem(item);
      const QPoint at = list->visualItemRect(item).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      return;
    }
    FAIL() << "no item " << value.toStdString();
  }

  // Picks an item of a drop-down list with the keyboard.
  static void Pick(QComboBox* box, int index) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentIndex(), index);
  }

  // Drags the item text of list onto target at pos (target's coordinates).
  static void Drag(DragListBox* list, const QString& text, QWidget* target, QPoint pos) {
    const auto items = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    QWidget* viewport = list->viewport();
    const QPoint from = list->visualItemRect(items.front()).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    const QPoint to = viewport->mapFromGlobal(target->mapToGlobal(pos));
    SendMouse(viewport, QEvent::MouseMove, from + QPoint(0, 3), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
  }

  // Runs act in the first event pass of a decode run, once it is running.
  void WhenRunning(std::function<void()> act) {
    run_watch_.disconnect();
    run_watch_.setInterval(0);
    QObject::connect(&run_watch_, &QTimer::timeout, [this, act] {
      if (!form_ || !form_->Running()) return;
      run_watch_.stop();
      act();
    });
    run_watch_.start();
  }

  // Fills the data link dialog and confirms it.
  // then runs when the dialog is done (to handle what opens next).
  static void ChooseDatabase(int provider, const QString& source, const QString& password = QString(),
                             std::function<void()> then = {}) {
    WhenModal([=](QWidget* modal) {
      auto* dialog = qobject_cast<DataLinkDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QComboBox*>(QStringLiteral("Provider"))->setCurrentIndex(provider);
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("DataSource"));
      edit->clear();
      QTest::keyClicks(edit, source);
      QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("Password")), password);
      dialog->accept();
      if (then) then();
    });
  }

  // Closes the next message box, keeping its text.
  static void CloseMessage(QString* title, QString* text) {
    WhenModal([=](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      *title = box->windowTitle();
      *text = box->text();
      box->accept();
    });
  }

  fs::path MakeDatabase(const char* name) {
    const fs::path path = dir_ / name;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
      db.setDatabaseName(QString::fromStdString(path.string()));
      EXPECT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec("CREATE TABLE POS_LOG_MASTER (SUMMA REAL, CHECK_NO TEXT, ARTICLE TEXT)"));
      EXPECT_TRUE(q.exec("CREATE TABLE CASHIERS (NAME TEXT)"));
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    return path;
  }

  static QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
  }
  static QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }

  void Shot(const char* name) {
    EXPECT_TRUE(form_->grab().save(QStringLiteral(MASKWRIGHT_ARTIFACT_DIR "/%1").arg(name)));
  }

  // Writes the stored connection string "Str" as a person could by hand.
  static void StoreConnection(const std::string& connection) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmar\\POS\\Parser", 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Str", 0, REG_SZ, reinterpret_cast<const BYTE*>(connection.c_str()),
                   static_cast<DWORD>(connection.size() + 1));
    RegCloseKey(key);
  }

  // unixODBC reads its driver list from the test folder, not the system's.
  void UseTestOdbcDrivers() {
    std::ofstream(dir_ / "odbcinst.ini") << "[SQLite3]\nDriver=libsqlite3odbc.so\n";
    odbc_config_ = std::make_unique<testsupport::OdbcConfigDir>(dir_);
  }
  // The ODBC configuration goes back to what it was.
  void EndTestOdbcDrivers() { odbc_config_.reset(); }

  testsupport::TempRegistryDir registry_;
  fs::path dir_;
  QTimer run_watch_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<testsupport::OdbcConfigDir> odbc_config_;
};

TEST_F(MainFormTest, WindowAsLaidOutWithTheSampleReceipt) {
  Open();
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Maskwright"));
  EXPECT_EQ(form_->centralWidget()->size(), QSize(843, 549));
  EXPECT_EQ(form_->LeftPanel->width(), 521);
  EXPECT_EQ(form_->Memo1->geometry(), QRect(5, 255, 506, 250));
  EXPECT_EQ(form_->ListBox->geometry(), QRect(5, 155, 305, 386));
  EXPECT_EQ(form_->Button2->text(), QStringLiteral("Taiwan font"));
  EXPECT_EQ(form_->CheckBox1->text(), QStringLiteral("Dos to windows"));
  EXPECT_EQ(form_->palette().color(QPalette::Window), QColor(158, 177, 212));
  EXPECT_TRUE(QFontInfo(form_->Memo1->font()).fixedPitch());
  EXPECT_EQ(form_->Memo1->Bytes(), SampleReceipt::Text());

  QStringList labels;
  for (const QLabel* l : {form_->Label5, form_->Label2, form_->Label6, form_->Label1}) labels << l->text();
  EXPECT_EQ(labels, (QStringList{"Select filter:", "Regular expression primitives:", "Table:", "Param to storage:"}));
  EXPECT_EQ(Items(form_->ListBox1), (QStringList{".", "[%char%]", "[%number%]"}));
  EXPECT_EQ(Items(form_->FilterComboBox1),
            (QStringList{"All files (*.*)", "Log files(*.log)", "Text files(*.txt)"}));
  ASSERT_EQ(form_->ComboBox1->count(), 46);
  EXPECT_EQ(form_->ComboBox1->itemText(0), QStringLiteral("[0] Default"));
  EXPECT_EQ(form_->ComboBox1->itemText(45), QStringLiteral("[45] P-Lumen"));
  EXPECT_EQ(form_->ComboBox1->currentIndex(), 0);  // the stored default
  EXPECT_EQ(form_->FilterComboBox1->currentIndex(), 0);
  EXPECT_TRUE(form_->ConnectionString().isEmpty());
  EXPECT_EQ(form_->DriveComboBox1->itemText(0), QStringLiteral("/"));

  QStringList menu;
  for (const QAction* a : form_->menuBar()->actions()) menu << a->text();
  EXPECT_EQ(menu, (QStringList{"Load database", "Supported POS"}));
  QStringList popup;
  for (const QAction* a : form_->PopupMenu1->actions()) {
    popup << (a->isSeparator() ? QStringLiteral("-") : a->text() + u' ' + a->shortcut().toString() + u' ' + a->statusTip());
  }
  EXPECT_EQ(popup, (QStringList{"&Undo Ctrl+Z Reverts the last action", "-",
                                "Cu&t Ctrl+X Cuts the selection and puts it on the Clipboard",
                                "&Copy Ctrl+C Copies the selection and puts it on the Clipboard",
                                "&Paste Ctrl+V Inserts Clipboard contents", "&Delete Del Erases the selection",
                                "-", "Select &All Ctrl+A Selects the entire document", "-", "Mark  ",
                                "Find && replace Ctrl+R "}));

  EXPECT_EQ(form_->Form2->windowTitle(), QStringLiteral("Select length type"));
  EXPECT_EQ(form_->Form2->size(), QSize(261, 79));
  EXPECT_TRUE(form_->Form2->RadioButton1->isChecked());
  EXPECT_EQ(form_->Form3->windowTitle(), QStringLiteral("Select type"));
  EXPECT_EQ(Items(form_->Form3->ListBox1),
            (QStringList{". ( any symbol)", "[%number%]  ( only numbers )", "[%char%] ( numbers and chars )"}));
  Shot("maskwright_sample.png");

  // Anchors: a larger window widens the text area and the lists, moves the
  // check box and the font buttons; a smaller one than 780 x 400 is refused.
  form_->resize(1000, 700);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->centralWidget()->width() != 843; }));
  const int dx = form_->centralWidget()->width() - 843;
  const int dy = form_->centralWidget()->height() - 549;
  // The left panel keeps its width; the right one takes the rest.
  EXPECT_EQ(form_->LeftPanel->width(), 521);
  EXPECT_EQ(form_->Memo1->geometry(), QRect(5, 255, 506, 250 + dy));
  EXPECT_EQ(form_->Button3->geometry(), QRect(8, 514 + dy, 75, 25));
  EXPECT_EQ(form_->ListBox->geometry(), QRect(5, 155, 305 + dx, 386 + dy));
  EXPECT_EQ(form_->ComboBox2->width(), 305 + dx);
  // Narrower left panel: the file list and check box follow its right side.
  form_->RxSplitter1->setSizes({421, form_->RxSplitter1->width() - 424});
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->LeftPanel->width() == 421; }));
  EXPECT_EQ(form_->CheckBox1->x(), 300);
  EXPECT_EQ(form_->FileListBox1->width(), 151);
  EXPECT_EQ(form_->Memo1->width(), 406);
  form_->resize(300, 200);
  EXPECT_EQ(form_->size(), QSize(780, 400));

  QString title, text;
  CloseMessage(&title, &text);
  form_->SupportedPOS1->trigger();
  EXPECT_EQ(title, QStringLiteral("Supported POS"));
  EXPECT_EQ(text.count(u'\n'), 46);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Default\nDOS->WIN\n")));
}

TEST_F(MainFormTest, DoubleClickDecodesACaptureAsTheEngineDoes) {
  const fs::path folder = fs::path(POS_SHARED_DATA) / "escpos";
  const std::string name = "escpos-php__receipt-with-logo.bin";
  if (!fs::exists(folder / name)) GTEST_SKIP() << "no shared captures";
  Open();
  OpenFolder(folder);
  Pick(form_->ComboBox1, 22);
  DoubleClickItem(form_->FileListBox1, QString::fromStdString(name));
  const std::string expected = EngineText(22, testsupport::FileBytes(folder / name));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(form_->Memo1->Bytes(), expected);
  EXPECT_TRUE(form_->FileListBox1->isEnabled());
  EXPECT_TRUE(form_->DriveComboBox1->isEnabled());
  Shot("maskwright_decoded.png");

  // Nothing selected: the text area is only cleared.
  form_->FileListBox1->clearSelection();
  QTest::mouseDClick(form_->FileListBox1->viewport(), Qt::LeftButton, {},
                     QPoint(5, form_->FileListBox1->viewport()->height() - 3));
  EXPECT_EQ(form_->Memo1->Bytes(), "");
}

TEST_F(MainFormTest, EscStopsALongRunAndKeepsTheLinesShown) {
  const std::string bytes = StreamCorpus::SyntheticCapture(48 << 20);
  std::ofstream(dir_ / "big.log", std::ios::binary) << bytes;
  std::ofstream(dir_ / "other.txt") << "x\r\n";
  Open();
  OpenFolder(dir_);
  Pick(form_->FilterComboBox1, 1);  // "Log files(*.log)"
  EXPECT_EQ(Items(form_->FileListBox1), QStringList{"big.log"});

  bool disabled_during_run = false;
  // Esc once the run has started: its first event pass is far from the end
  // of 48 MB.
  WhenRunning([&] {
    disabled_during_run = !form_->FileListBox1->isEnabled() && !form_->DirectoryListBox1->isEnabled();
    QTest::keyClick(form_->Memo1, Qt::Key_Escape);
  });
  DoubleClickItem(form_->FileListBox1, QStringLiteral("big.log"));
  EXPECT_FALSE(run_watch_.isActive());
  EXPECT_TRUE(disabled_during_run);
  EXPECT_FALSE(form_->Running());
  EXPECT_TRUE(form_->FileListBox1->isEnabled());
  const std::string shown = form_->Memo1->Bytes();
  const std::string full = EngineText(0, bytes);
  EXPECT_FALSE(shown.empty());
  EXPECT_LT(shown.size(), full.size());
  EXPECT_EQ(full.compare(0, shown.size(), shown), 0);
}

TEST_F(MainFormTest, DropsFromBothListsReplaceTheSelection) {
  const fs::path db = MakeDatabase("pos.db");
  Open();
  ChooseDatabase(0, QString::fromStdString(db.string()));
  form_->Loaddatabase1->trigger();
  EXPECT_EQ(Items(form_->ComboBox2), (QStringList{"POS_LOG_MASTER", "CASHIERS"}));
  EXPECT_EQ(Items(form_->ListBox), (QStringList{"ARTICLE", "CHECK_NO", "SUMMA"}));  // sorted

  ByteMemo* memo = form_->Memo1;
  const std::string sample = SampleReceipt::Text();
  const size_t amount = sample.find("100.00");
  // A column with ". ( any symbol)" and "Fixed length" over five bytes.
  memo->SelectBytes(amount, 5);
  WhenModal([this](QWidget* modal) {
    ASSERT_EQ(modal, form_->Form3);
    QListWidget* list = form_->Form3->ListBox1;
    DoubleClickItem(list, list->item(0)->text());
    WhenModal([this](QWidget* second) {
      ASSERT_EQ(second, form_->Form2);
      QTest::mouseClick(form_->Form2->RadioButton2, Qt::LeftButton);
      QTest::mouseClick(form_->Form2->Button1, Qt::LeftButton);
    });
  });
  Drag(form_->ListBox, QStringLiteral("SUMMA"), memo, QPoint(30, 30));
  std::string expected = sample.substr(0, amount) + "(?P<SUMMA>.{5})" + sample.substr(amount + 5);
  EXPECT_EQ(memo->Bytes(), expected);

  // A primitive at the caret, nothing selected: "Fixed length" stayed set.
  memo->SelectBytes(0, 0);
  WhenModal([this](QWidget* modal) {
    ASSERT_EQ(modal, form_->Form2);
    EXPECT_TRUE(form_->Form2->RadioButton2->isChecked());
    QTest::mouseClick(form_->Form2->Button1, Qt::LeftButton);
  });
  Drag(form_->ListBox1, QStringLiteral("[%char%]"), memo, QPoint(30, 30));
  expected = "[%char%]{0}" + expected;
  EXPECT_EQ(memo->Bytes(), expected);

  // Closing "Select type" with its close box, or dropping on a list, inserts nothing.
  memo->SelectBytes(0, 3);
  WhenModal([](QWidget* modal) { modal->close(); });
  Drag(form_->ListBox, QStringLiteral("CHECK_NO"), memo, QPoint(30, 30));
  Drag(form_->ListBox1, QStringLiteral("."), form_->ListBox, QPoint(10, 10));
  Drag(form_->ListBox1, QStringLiteral("."), form_->Label5, QPoint(2, 2));
  EXPECT_EQ(memo->Bytes(), expected);
  Shot("maskwright_after_drops.png");
}

// After a column is dropped onto the text and both questions are
// answered, the keys go to the text again: Home, Shift+End and Ctrl+C,
// pressed as a person presses them (to whatever has the focus), copy the
// template line. The focus used to stay in the column list, and Ctrl+C
// copied the column's name.
TEST_F(MainFormTest, AfterADropTheKeysGoToTheText) {
  const fs::path db = MakeDatabase("pos.db");
  Open();
  ChooseDatabase(0, QString::fromStdString(db.string()));
  form_->Loaddatabase1->trigger();
  ByteMemo* memo = form_->Memo1;
  QWidget* view = memo->viewport();
  const std::string sample = SampleReceipt::Text();
  const size_t amount = sample.find("100.00");
  QTest::mousePress(view, Qt::LeftButton, {}, memo->PointOf(amount));
  SendMouse(view, QEvent::MouseMove, memo->PointOf(amount + 6), Qt::LeftButton);
  QTest::mouseRelease(view, Qt::LeftButton, {}, memo->PointOf(amount + 6));
  ASSERT_EQ(memo->SelBytes(), "100.00");
  WhenModal([this](QWidget* modal) {
    ASSERT_EQ(modal, form_->Form3);
    QListWidget* list = form_->Form3->ListBox1;
    DoubleClickItem(list, list->item(1)->text());  // [%number%]
    WhenModal([this](QWidget* second) {
      ASSERT_EQ(second, form_->Form2);
      QTest::mouseClick(form_->Form2->RadioButton1, Qt::LeftButton);  // No length
      QTest::mouseClick(form_->Form2->Button1, Qt::LeftButton);
    });
  });
  Drag(form_->ListBox, QStringLiteral("SUMMA"), memo, QPoint(30, 30));
  const size_t line = sample.rfind("\r\n", amount) + 2;
  const std::string templ = sample.substr(line, amount - line) + "(?P<SUMMA>[%number%]+)";
  ASSERT_EQ(memo->text().LineBytes(memo->text().LineOf(amount)), templ);

  QWindow* window = form_->windowHandle();
  QTest::keyClick(window, Qt::Key_Home);
  QTest::keyClick(window, Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), templ);  // the line is ASCII
  EXPECT_EQ(memo->SelBytes(), templ);
  Shot("maskwright_keys_after_drop.png");
}

TEST_F(MainFormTest, MarkFindAndReplaceOnTheSampleText) {
  Open();
  ByteMemo* memo = form_->Memo1;
  const std::string sample = SampleReceipt::Text();
  auto popup = [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), memo->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(memo->viewport(), &event);
    EXPECT_TRUE(form_->PopupMenu1->isVisible());
  };

  const size_t dashes = sample.find("--------");
  memo->SelectBytes(dashes, 8);
  popup();
  ASSERT_TRUE(form_->Mark1->isVisible());
  QTest::mouseClick(form_->PopupMenu1, Qt::LeftButton, {}, form_->PopupMenu1->actionGeometry(form_->Mark1).center());
  std::string expected = sample.substr(0, dashes) + "-{8}" + sample.substr(dashes + 8);
  EXPECT_EQ(memo->Bytes(), expected);

  memo->SelectBytes(expected.find("Amaretto"), 3);  // "Ama": not one byte repeated
  popup();
  EXPECT_FALSE(form_->Mark1->isVisible());
  form_->PopupMenu1->hide();

  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_R, Qt::ControlModifier);
  ReplaceDialog* dialog = form_->ReplaceDialog1;
  ASSERT_TRUE(dialog->isVisible());
  dialog->SetFindText(QStringLiteral("итого"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("FindNext")), Qt::LeftButton);
  EXPECT_EQ(memo->SelBytes(), Ansi("Итого"));
  // Every search starts at the text's start: Find Next twice stays on the
  // first of the two totals.
  dialog->SetFindText(QStringLiteral("1300.00"));
  const size_t total = expected.find("1300.00");
  ASSERT_NE(expected.find("1300.00", total + 1), std::string::npos);
  for (int i = 0; i < 2; ++i) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("FindNext")), Qt::LeftButton);
    EXPECT_EQ(memo->text().SelStart(), total) << "Find Next " << i + 1;
    EXPECT_EQ(memo->SelBytes(), "1300.00");
  }
  dialog->SetFindText(QStringLiteral("рубли"));
  dialog->SetReplaceText(QStringLiteral("(?P<currency>[%char%]+)"));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ReplaceOne")), Qt::LeftButton);
  const std::string replaced = memo->Bytes();
  EXPECT_EQ(replaced.find(Ansi("Рубли")), std::string::npos);
  EXPECT_NE(replaced.find("(?P<currency>[%char%]+)"), std::string::npos);
  EXPECT_EQ(replaced.size(), expected.size() - 5 + 23);
}

// The text area as a person edits it: typing, keys that move and select,
// cut and paste, undo, a selection made with the mouse and a drop on it.
TEST_F(MainFormTest, EditingTheTextWithKeysAndMouse) {
  Open();
  ByteMemo* memo = form_->Memo1;
  QWidget* view = memo->viewport();
  const std::string sample = SampleReceipt::Text();
  auto line_start = [&](int line) {
    size_t pos = 0;
    for (int i = 0; i < line; ++i) pos = sample.find("\r\n", pos) + 2;
    return pos;
  };

  // A click at the start of the second line, typing in Latin and Cyrillic,
  // Enter; Backspace then takes the line break, both bytes.
  QTest::mouseClick(view, Qt::LeftButton, {}, memo->PointOf(line_start(1)));
  EXPECT_TRUE(memo->hasFocus());
  TypeText(memo, QStringLiteral("Dt: Итог"));
  QTest::keyClick(memo, Qt::Key_Return);
  const std::string typed = sample.substr(0, line_start(1)) + "Dt: " + Ansi("Итог") + "\r\n" +
                            sample.substr(line_start(1));
  EXPECT_EQ(memo->Bytes(), typed);
  QTest::keyClick(memo, Qt::Key_Backspace);
  EXPECT_EQ(memo->Bytes().size(), typed.size() - 2);
  QTest::keyClick(memo, Qt::Key_Backspace, Qt::ControlModifier);  // the word before
  EXPECT_EQ(memo->Bytes().size(), typed.size() - 2 - 4);
  QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(memo->Bytes(), typed);
  QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);  // the typing, as one step
  EXPECT_EQ(memo->Bytes(), sample);

  // Shift with the arrows selects; the first three characters and, one line
  // down, the line break and three more. Cut, then paste at the end.
  QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
  for (int i = 0; i < 3; ++i) QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(memo->SelBytes(), Ansi("Чек"));
  QTest::keyClick(memo, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(memo->SelBytes(), sample.substr(0, line_start(1) + 3));
  Shot("maskwright_shift_arrows.png");
  QTest::keyClick(memo, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromStdString(platform::AnsiToUtf8(sample.substr(0, line_start(1) - 2))) + "\n11/");
  EXPECT_EQ(memo->Bytes(), sample.substr(line_start(1) + 3));
  QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(memo->Bytes(), sample.substr(line_start(1) + 3) + sample.substr(0, line_start(1) + 3));
  QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(memo->Bytes(), sample);
  EXPECT_EQ(memo->SelBytes(), sample.substr(0, line_start(1) + 3));  // undo gives the selection back
  EXPECT_LE(memo->verticalScrollBar()->value(), 1);  // the caret, on line 1, is in view again

  // Text from another program: its CR LF is one line break.
  QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
  QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(memo->Bytes(), "x\r\ny" + sample.substr(line_start(1) + 3));
  QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);

  // A double click on the dashes selects their run, which "Mark" takes.
  QTest::mouseDClick(view, Qt::LeftButton, {}, memo->PointOf(line_start(7) + 5));
  EXPECT_EQ(memo->SelBytes(), std::string(40, '-'));

  // The mouse drags over "100.00"; the selection stays in sight while a
  // primitive is dragged from its list and dropped with "Fixed length".
  const size_t amount = sample.find("100.00");
  QTest::mousePress(view, Qt::LeftButton, {}, memo->PointOf(amount));
  SendMouse(view, QEvent::MouseMove, memo->PointOf(amount + 3), Qt::LeftButton);
  SendMouse(view, QEvent::MouseMove, memo->PointOf(amount + 6), Qt::LeftButton);
  QTest::mouseRelease(view, Qt::LeftButton, {}, memo->PointOf(amount + 6));
  EXPECT_EQ(memo->SelBytes(), "100.00");
  WhenModal([this](QWidget* modal) {
    ASSERT_EQ(modal, form_->Form2);
    Shot("maskwright_drop_on_selection.png");
    QTest::mouseClick(form_->Form2->RadioButton2, Qt::LeftButton);
    QTest::mouseClick(form_->Form2->Button1, Qt::LeftButton);
  });
  Drag(form_->ListBox1, QStringLiteral("[%number%]"), memo, QPoint(40, 40));
  const std::string dropped = sample.substr(0, amount) + "[%number%]{6}" + sample.substr(amount + 6);
  EXPECT_EQ(memo->Bytes(), dropped);

  // The context menu offers Undo now, and Undo gives the amount back.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), view->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(view, &menu);
  ASSERT_TRUE(form_->PopupMenu1->isVisible());
  EXPECT_TRUE(form_->EditUndo1->isEnabled());
  EXPECT_TRUE(form_->EditPaste1->isEnabled());
  EXPECT_FALSE(form_->EditCopy1->isEnabled());
  QTest::mouseClick(form_->PopupMenu1, Qt::LeftButton, {}, form_->PopupMenu1->actionGeometry(form_->EditUndo1).center());
  EXPECT_EQ(memo->Bytes(), sample);
  EXPECT_EQ(memo->SelBytes(), "100.00");
}

TEST_F(MainFormTest, TaiwanFontShowsBig5AndKeepsTheBytes) {
  Open();
  ByteMemo* memo = form_->Memo1;
  const std::string bytes = "\xA4\xA4\xA4\xE5\r\n" + Ansi("Итого") + "\r\n";
  memo->SetBytes(bytes);
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  EXPECT_EQ(memo->LineText(0), QStringLiteral("中文"));
  EXPECT_EQ(memo->Bytes(), bytes);
  memo->selectAll();
  EXPECT_EQ(memo->SelBytes().size(), bytes.size());  // bytes, a line break two
  QTest::mouseClick(form_->Button3, Qt::LeftButton);
  EXPECT_EQ(memo->LineText(1), QStringLiteral("Итого"));
  EXPECT_EQ(memo->Bytes(), bytes);
  EXPECT_EQ(memo->SelBytes(), bytes);

  // With the Taiwan font the keys walk whole characters: a pair is one, and
  // typed Chinese becomes its Big5 pair.
  QTest::mouseClick(form_->Button2, Qt::LeftButton);
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(memo, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(memo->SelBytes(), "\xA4\xA4");
  QTest::keyClick(memo, Qt::Key_End);
  TypeText(memo, QStringLiteral("中"));
  QTest::keyClick(memo, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(memo->SelBytes(), "\xA4\xA4");
  EXPECT_EQ(memo->Bytes(), "\xA4\xA4\xA4\xE5\xA4\xA4\r\n" + Ansi("Итого") + "\r\n");
  Shot("maskwright_taiwan_font.png");
}

TEST_F(MainFormTest, RestartRestoresSplitterModelFilterFolderAndConnection) {
  const fs::path db = MakeDatabase("pos.db");
  Open();
  QSplitterHandle* handle = form_->RxSplitter1->handle(1);
  const QPoint grip = handle->rect().center();
  SendMouse(handle, QEvent::MouseButtonPress, grip, Qt::LeftButton);
  SendMouse(handle, QEvent::MouseMove, grip + QPoint(60, 0), Qt::LeftButton);
  SendMouse(handle, QEvent::MouseButtonRelease, grip + QPoint(60, 0), Qt::NoButton);
  const int width = form_->LeftPanel->width();
  EXPECT_GT(width, 521 + 50);
  Pick(form_->ComboBox1, 36);
  Pick(form_->FilterComboBox1, 2);
  OpenFolder(dir_);
  QTest::mouseClick(form_->CheckBox1, Qt::LeftButton);
  ChooseDatabase(0, QString::fromStdString(db.string()), QStringLiteral("topsecret"));
  form_->Loaddatabase1->trigger();
  const QString connection = form_->ConnectionString();
  EXPECT_EQ(connection, QString::fromStdString("Provider=SQLite;Data Source=" + db.string()));
  // The offscreen platform frames a window too (2 pixels a side): the
  // window comes back with its frame where it was, not lower by the frame.
  const QPoint corner(120, 90);
  form_->move(corner);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form_->pos() == corner; }));
  ASSERT_NE(form_->geometry().topLeft(), corner);
  Close();

  const std::string hive = testsupport::FileBytes(registry_.path() / "HKEY_CURRENT_USER.reg");
  EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Software\\Velmar\\POS\\Parser]"), std::string::npos);
  EXPECT_EQ(hive.find("topsecret"), std::string::npos);

  Open();
  EXPECT_EQ(form_->LeftPanel->width(), width);
  EXPECT_EQ(form_->ComboBox1->currentIndex(), 36);
  EXPECT_EQ(form_->FilterComboBox1->currentIndex(), 2);
  EXPECT_EQ(form_->DirectoryListBox1->Directory(), QString::fromStdString(fs::canonical(dir_).string()));
  EXPECT_TRUE(form_->CheckBox1->isChecked());
  EXPECT_EQ(form_->ConnectionString(), connection);
  EXPECT_EQ(form_->pos().x(), corner.x());
  EXPECT_EQ(form_->pos().y(), corner.y());
  Close();

  // Stored values out of range, and a folder that is gone.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmar\\POS\\Parser", 0, KEY_WRITE, &key), ERROR_SUCCESS);
  for (const auto& [name, value] : {std::pair{"Index", "99"}, {"Filter", "-7"}, {"Dir", "/no/such/folder"}}) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  }
  RegCloseKey(key);
  Open();
  EXPECT_EQ(form_->ComboBox1->currentIndex(), -1);
  EXPECT_EQ(form_->FilterComboBox1->currentIndex(), -1);
  EXPECT_EQ(form_->DirectoryListBox1->Directory(), QDir::currentPath());
}

TEST_F(MainFormTest, DatabaseListsThroughOdbcAndAFailedLoadListsNothing) {
  const fs::path db = MakeDatabase("pos.db");
  std::ofstream(dir_ / "notes.db") << "plain text, not a database at all......................\n";
  UseTestOdbcDrivers();
  Open();

  ChooseDatabase(1, QString::fromStdString("DRIVER={SQLite3};DATABASE=" + db.string()));
  form_->Loaddatabase1->trigger();
  EXPECT_TRUE(Items(form_->ComboBox2).contains("CASHIERS"));
  EXPECT_TRUE(form_->ConnectionString().startsWith("Provider=MSDASQL.1;Extended Properties="));
  Pick(form_->ComboBox2, Items(form_->ComboBox2).indexOf("CASHIERS"));
  EXPECT_EQ(Items(form_->ListBox), QStringList{"NAME"});

  // The failed database's string is the one kept: nothing of the one
  // before is listed any more.
  QString title, text;
  const QString notes = QString::fromStdString((dir_ / "notes.db").string());
  ChooseDatabase(0, notes, QString(), [&] { CloseMessage(&title, &text); });
  form_->Loaddatabase1->trigger();
  EXPECT_EQ(title, QStringLiteral("Error"));
  EXPECT_EQ(text, QStringLiteral("Unable to execute statement: file is not a database"));
  EXPECT_EQ(form_->ConnectionString(), QStringLiteral("Provider=SQLite;Data Source=") + notes);
  EXPECT_EQ(Items(form_->ComboBox2), QStringList());
  EXPECT_EQ(Items(form_->ListBox), QStringList());
  Close();
  EndTestOdbcDrivers();

  // The design-time provider, which this system lacks.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmar\\POS\\Parser", 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const char jet[] = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\pos.mdb";
  RegSetValueExA(key, "Str", 0, REG_SZ, reinterpret_cast<const BYTE*>(jet), sizeof(jet));
  RegCloseKey(key);
  Open();
  WhenModal([&](QWidget* modal) {
    auto* provider = modal->findChild<QComboBox*>(QStringLiteral("Provider"));
    EXPECT_EQ(provider->currentText(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    qobject_cast<QDialog*>(modal)->accept();
    CloseMessage(&title, &text);
  });
  form_->Loaddatabase1->trigger();
  EXPECT_EQ(text, QStringLiteral("Provider cannot be found. It may not be properly installed."));
}

TEST_F(MainFormTest, DatabaseWithoutTablesAfterOneWithTablesListsNothing) {
  const fs::path db = MakeDatabase("pos.db");
  const fs::path empty = dir_ / "empty.db";
  std::ofstream{empty};  // SQLite reads an empty file as a database without tables
  Open();
  ChooseDatabase(0, QString::fromStdString(db.string()));
  form_->Loaddatabase1->trigger();
  ASSERT_EQ(Items(form_->ComboBox2), (QStringList{"POS_LOG_MASTER", "CASHIERS"}));
  ASSERT_EQ(Items(form_->ListBox), (QStringList{"ARTICLE", "CHECK_NO", "SUMMA"}));

  ChooseDatabase(0, QString::fromStdString(empty.string()));
  form_->Loaddatabase1->trigger();
  EXPECT_EQ(Items(form_->ComboBox2), QStringList());
  EXPECT_EQ(Items(form_->ListBox), QStringList());
}

TEST_F(MainFormTest, ColumnsThatCannotBeListedShowTheErrorBox) {
  // The first table lists its columns; the view whose table is gone cannot.
  const fs::path db = dir_ / "broken.db";
  {
    QSqlDatabase maker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
    maker.setDatabaseName(QString::fromStdString(db.string()));
    ASSERT_TRUE(maker.open());
    QSqlQuery q(maker);
    for (const char* statement : {"CREATE TABLE CASHIERS (NAME TEXT)", "CREATE TABLE T (X)",
                                  "CREATE VIEW V AS SELECT X FROM T", "DROP TABLE T"}) {
      ASSERT_TRUE(q.exec(statement)) << statement;
    }
    maker.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("maker"));
  Open();
  ChooseDatabase(0, QString::fromStdString(db.string()));
  form_->Loaddatabase1->trigger();
  ASSERT_EQ(Items(form_->ComboBox2), (QStringList{"CASHIERS", "V"}));
  ASSERT_EQ(Items(form_->ListBox), QStringList{"NAME"});

  QString title, text;
  CloseMessage(&title, &text);
  Pick(form_->ComboBox2, 1);
  EXPECT_EQ(title, QStringLiteral("Error"));
  EXPECT_TRUE(text.contains(QStringLiteral("no such table"))) << text.toStdString();
  EXPECT_EQ(Items(form_->ListBox), QStringList());
}

TEST_F(MainFormTest, SettingsThatCannotBeStoredAreSaidAtClose) {
  Open();
  platform::SetHiveReadOnly(HKEY_CURRENT_USER, true);
  QString title, text;
  CloseMessage(&title, &text);
  Close();
  platform::SetHiveReadOnly(HKEY_CURRENT_USER, false);
  EXPECT_EQ(title, QStringLiteral("Error"));
  EXPECT_EQ(text, QStringLiteral("The settings could not be stored under HKEY_CURRENT_USER\\Software\\Velmar\\POS\\Parser."));

  // Where they can be stored, the window closes without a word.
  Open();
  bool shown = false;
  QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
  Close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown);
}

TEST_F(MainFormTest, OdbcStringInDataSourceCreatesNoFileAndKeepsNoPassword) {
  UseTestOdbcDrivers();
  const fs::path missing = dir_ / "new.db";
  StoreConnection("Provider=MSDASQL;Data Source=\"DRIVER={SQLite3};DATABASE=" + missing.string() +
                  ";PWD=secret\"");
  const fs::path hive_file = registry_.path() / "HKEY_CURRENT_USER.reg";
  ASSERT_NE(testsupport::FileBytes(hive_file).find("secret"), std::string::npos);
  // Stored again at exit, the string has lost its password.
  Open();
  EXPECT_FALSE(form_->ConnectionString().contains(QStringLiteral("secret")));
  Close();
  EXPECT_EQ(testsupport::FileBytes(hive_file).find("secret"), std::string::npos);

  StoreConnection("Provider=MSDASQL;Data Source=\"DRIVER={SQLite3};DATABASE=" + missing.string() +
                  ";PWD=secret\"");
  Open();
  QString shown, title, text;
  WhenModal([&](QWidget* modal) {
    shown = modal->findChild<QLineEdit*>(QStringLiteral("DataSource"))->text();
    qobject_cast<QDialog*>(modal)->accept();
    CloseMessage(&title, &text);
  });
  form_->Loaddatabase1->trigger();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("DRIVER={SQLite3};DATABASE="))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("secret"))) << shown.toStdString();
  EXPECT_EQ(title, QStringLiteral("Error"));
  EXPECT_FALSE(form_->ConnectionString().contains(QStringLiteral("secret")));
  Close();
  EndTestOdbcDrivers();
  EXPECT_FALSE(fs::exists(missing));
  const std::string hive = testsupport::FileBytes(hive_file);
  EXPECT_NE(hive.find("DATABASE="), std::string::npos) << hive;
  EXPECT_EQ(hive.find("secret"), std::string::npos) << hive;
}

TEST_F(MainFormTest, BracedPasswordTypedInAnOdbcStringIsNeitherShownNorStored) {
  const fs::path db = MakeDatabase("pos.db");
  UseTestOdbcDrivers();
  Open();
  ChooseDatabase(1, QString::fromStdString("DRIVER={SQLite3};DATABASE=" + db.string() + ";PWD={se;cret}"));
  form_->Loaddatabase1->trigger();
  EXPECT_TRUE(Items(form_->ComboBox2).contains("CASHIERS"));
  EXPECT_FALSE(form_->ConnectionString().contains(QStringLiteral("cret"))) << form_->ConnectionString().toStdString();

  QString shown;
  WhenModal([&](QWidget* modal) {
    shown = modal->findChild<QLineEdit*>(QStringLiteral("DataSource"))->text();
    EXPECT_EQ(modal->findChild<QLineEdit*>(QStringLiteral("Password"))->text(), QString());
    EXPECT_TRUE(modal->grab().save(QStringLiteral(MASKWRIGHT_ARTIFACT_DIR "/maskwright_data_link_reopened.png")));
    qobject_cast<QDialog*>(modal)->reject();
  });
  form_->Loaddatabase1->trigger();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("DRIVER={SQLite3};DATABASE="))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("cret"))) << shown.toStdString();
  Close();
  EndTestOdbcDrivers();
  const std::string hive = testsupport::FileBytes(registry_.path() / "HKEY_CURRENT_USER.reg");
  EXPECT_NE(hive.find("DATABASE="), std::string::npos) << hive;
  EXPECT_EQ(hive.find("cret"), std::string::npos) << hive;
}

TEST_F(MainFormTest, DataLinkDialogLabelsShowTheirAccessKeys) {
  Open();
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<DataLinkDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // A label whose text holds '&' shows it as an access key only with a
    // buddy; without one the '&' is drawn.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->text().contains(u'&')) {
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
      }
    }
    auto* source = dialog->findChild<QLineEdit*>(QStringLiteral("DataSource"));
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("DataSourceLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("&Data source:"));
    EXPECT_EQ(label->buddy(), source);
    // The offscreen platform leaves activation to the program.
    QApplication::setActiveWindow(dialog);
    ASSERT_EQ(QApplication::activeWindow(), dialog);
    dialog->findChild<QLineEdit*>(QStringLiteral("UserName"))->setFocus();
    QTest::keyClick(dialog, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(source->hasFocus());
    EXPECT_TRUE(dialog->grab().save(QStringLiteral(MASKWRIGHT_ARTIFACT_DIR "/maskwright_data_link.png")));
    dialog->reject();
  });
  form_->Loaddatabase1->trigger();
}

TEST_F(MainFormTest, DecodeOfAFifoKeepsTheWindowServedAndEndsOnEscOrClose) {
  const fs::path fifo = dir_ / "live.log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const bool close : {false, true}) {
    Open();
    OpenFolder(dir_);
    ASSERT_EQ(Items(form_->FileListBox1), QStringList{"live.log"});
    bool served = false;
    WhenRunning([&] {
      served = !form_->FileListBox1->isEnabled();
      if (close) {
        form_->close();
      } else {
        QTest::keyClick(form_->Memo1, Qt::Key_Escape);
      }
    });
    // A run that waits in its open (the window never served), or that does
    // not end on the stop, is released by a writer that comes and goes
    // after a deadline, so that the test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    bool released = false;
    std::thread release([&] {
      std::unique_lock lock(mutex);
      if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return ended; })) return;
      released = true;
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    DoubleClickItem(form_->FileListBox1, QStringLiteral("live.log"));
    {
      std::lock_guard lock(mutex);
      ended = true;
    }
    changed.notify_all();
    release.join();
    EXPECT_FALSE(released) << (close ? "close" : "Esc") << " did not end the run";
    EXPECT_TRUE(served) << (close ? "close" : "Esc");
    EXPECT_FALSE(form_->Running());
    EXPECT_TRUE(form_->FileListBox1->isEnabled());
    EXPECT_EQ(form_->isVisible(), !close);
    form_.reset();
  }
}

// The names of the entries of a folder watched for IN_OPEN that were
// opened (the folder itself is opened to list it and does not count).
QStringList OpenedEntries(int watch) {
  QStringList names;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch, buffer, sizeof(buffer))) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if ((event->mask & IN_ISDIR) == 0 && event->len > 0) names << QString::fromLocal8Bit(event->name);
      p += sizeof(inotify_event) + event->len;
    }
  }
  return names;
}

// A FIFO or a character device is listed like a file, by the mask, without
// being opened; a double click decodes what it sends as it arrives.
TEST_F(MainFormTest, FifosAndCharacterDevicesAreListedAndDecoded) {
  std::ofstream(dir_ / "a.log") << "x\r\n";
  for (const char* name : {"live.log", "other.fifo"}) ASSERT_EQ(mkfifo((dir_ / name).c_str(), 0600), 0);
  fs::create_symlink(dir_ / "live.log", dir_ / "link.log");
  fs::create_symlink(dir_ / "gone", dir_ / "broken.log");
  // A socket and a block device are neither files nor streams a decode reads.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = (dir_ / "sock.log").string();
  ASSERT_LT(sock_path.size(), sizeof(address.sun_path));
  std::copy(sock_path.begin(), sock_path.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  const bool block_made = ::mknod((dir_ / "disk.log").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_OPEN), 0);
  Open();
  OpenFolder(dir_);
  Pick(form_->FilterComboBox1, 1);  // "Log files(*.log)"
  EXPECT_EQ(Items(form_->FileListBox1).join(u' ').toStdString(), "a.log link.log live.log");
  ::close(sock);
  EXPECT_FALSE(Items(form_->DirectoryListBox1).last().endsWith(QStringLiteral("link.log")));  // not a folder
  EXPECT_EQ(OpenedEntries(watch).join(u' ').toStdString(), "");
  ::close(watch);
  Shot("maskwright_fifo_listed.png");

  // A writer that comes once the run reads, sends two lines and goes.
  const std::string sent = "first line\r\nsecond line\r\n";
  std::thread writer([fifo = dir_ / "live.log", &sent] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int fd = -1;
    while ((fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) return;
    EXPECT_EQ(::write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    ::close(fd);
  });
  DoubleClickItem(form_->FileListBox1, QStringLiteral("live.log"));
  writer.join();
  EXPECT_EQ(form_->Memo1->Bytes(), EngineText(0, sent));

  // /dev/zero never ends: the run goes on until Esc.
  OpenFolder("/dev");
  Pick(form_->FilterComboBox1, 0);  // "All files (*.*)"
  const QStringList devices = Items(form_->FileListBox1);
  EXPECT_TRUE(devices.contains(QStringLiteral("null")) && devices.contains(QStringLiteral("zero")));
  if (!block_made) {
    // No block device of our own (no right to make one): none of /dev's.
    for (const auto& entry : fs::directory_iterator("/dev")) {
      if (!entry.is_block_file()) continue;
      EXPECT_FALSE(devices.contains(QString::fromStdString(entry.path().filename())));
    }
  }
  bool ran = false;
  WhenRunning([&] {
    ran = true;
    QTest::keyClick(form_->Memo1, Qt::Key_Escape);
  });
  DoubleClickItem(form_->FileListBox1, QStringLiteral("zero"));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(form_->Running());
}

// A control byte, or one that 1251 lacks, is drawn as a mark of its own in
// the memo's font ("Courier"), whatever glyphs the installed fonts hold: the
// cell of each differs from a blank's and from every other's.
TEST_F(MainFormTest, ControlBytesShowAsMarksOfTheirOwn) {
  Open();
  ByteMemo* memo = form_->Memo1;
  form_->ListBox1->setFocus();  // no caret in the pictures
  // The picture of the middle cell of "A?B".
  auto cell = [memo](char byte) {
    const std::string bytes = std::string("A") + byte + "B";
    memo->SetBytes(bytes);
    EXPECT_EQ(memo->Bytes(), bytes);
    const QPoint from = memo->PointOf(1);
    const QPoint to = memo->PointOf(2);
    return memo->viewport()->grab(QRect(from.x() - 1, 0, to.x() - from.x(), 2 * from.y())).toImage();
  };
  const QImage blank = cell(' ');
  const struct {
    char byte;
    const char* name;
  } bytes[] = {{'\x1B', "ESC"}, {'\x01', "SOH"}, {'\x02', "STX"}, {'\0', "NUL"}, {'\x98', "0x98"}, {'\n', "LF"}};
  std::vector<QImage> pictures;
  for (const auto& b : bytes) {
    pictures.push_back(cell(b.byte));
    EXPECT_NE(pictures.back(), blank) << b.name;
    for (size_t i = 0; i + 1 < pictures.size(); ++i) EXPECT_NE(pictures.back(), pictures[i]) << b.name;
  }
  using namespace std::string_literals;
  memo->SetBytes("ESC E SOH: A\x1B" "E\x01" "B, NUL STX 0x98: \x00\x02\x98, LF: A\nB\r\n"s);
  memo->SelectBytes(12, 2);  // ESC and E
  Shot("maskwright_control_bytes.png");
}

// A capture decoded with the "Default" model keeps its printer commands:
// their bytes are in the text and in sight.
TEST_F(MainFormTest, DecodedCaptureShowsItsControlBytes) {
  const fs::path folder = fs::path(POS_SHARED_DATA) / "escpos";
  const std::string name = "escpos-php__receipt-with-logo.bin";
  if (!fs::exists(folder / name)) GTEST_SKIP() << "no shared captures";
  Open();
  ASSERT_TRUE(form_->DirectoryListBox1->SetDirectory(QString::fromStdString(folder.string())));
  form_->ComboBox1->setCurrentIndex(0);  // "[0] Default"
  DoubleClickItem(form_->FileListBox1, QString::fromStdString(name));
  const std::string text = form_->Memo1->Bytes();
  EXPECT_EQ(text, EngineText(0, testsupport::FileBytes(folder / name)));
  EXPECT_NE(text.find('\x1B'), std::string::npos);
  form_->Memo1->SelectBytes(0, 0);
  Shot("maskwright_decoded_control_bytes.png");
}

// Every caption and every fixed list item of the window and of both dialogs
// has room in its control, in the fonts the forms get here.
TEST_F(MainFormTest, CaptionsAndItemsFitTheirControls) {
  Open();
  form_->Form3->ListBox1->setCurrentRow(2);
  for (QDialog* dialog : std::initializer_list<QDialog*>{form_->Form2, form_->Form3}) {
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  }
  auto text_width = [](const QWidget* w, QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return w->fontMetrics().horizontalAdvance(text);
  };
  int checked = 0;
  for (QWidget* root : std::initializer_list<QWidget*>{form_.get(), form_->Form2, form_->Form3}) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
      if (w->window() != root) continue;
      const auto* captioned = qobject_cast<QAbstractButton*>(w);
      if (captioned && captioned->text().isEmpty()) continue;  // an icon, such as the menu bar's overflow
      const std::string where = w->objectName().toStdString();
      if (auto* label = qobject_cast<QLabel*>(w)) {
        EXPECT_LE(text_width(label, label->text()), label->contentsRect().width()) << where;
        EXPECT_LE(label->geometry().right(), label->parentWidget()->width()) << where;
        ++checked;
      } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement room = qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                        : qobject_cast<QCheckBox*>(button)  ? QStyle::SE_CheckBoxContents
                                                                            : QStyle::SE_PushButtonContents;
        EXPECT_LE(text_width(button, button->text()), button->style()->subElementRect(room, &option, button).width())
            << where;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 4 + 3 + 3);  // the labels, check box and buttons; two radio buttons and "Ok"
  for (const QListWidget* list : std::initializer_list<const QListWidget*>{form_->ListBox1, form_->Form3->ListBox1}) {
    EXPECT_LE(list->sizeHintForColumn(0), list->viewport()->width()) << list->objectName().toStdString();
  }
  for (const QComboBox* box : std::initializer_list<const QComboBox*>{form_->ComboBox1, form_->FilterComboBox1}) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    const int room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    for (const QString& item : Items(box)) EXPECT_LE(text_width(box, item), room) << item.toStdString();
  }
  EXPECT_TRUE(form_->Form2->grab().save(QStringLiteral(MASKWRIGHT_ARTIFACT_DIR "/maskwright_form2.png")));
  EXPECT_TRUE(form_->Form3->grab().save(QStringLiteral(MASKWRIGHT_ARTIFACT_DIR "/maskwright_form3.png")));
  form_->Form2->hide();
  form_->Form3->hide();
}

TEST_F(MainFormTest, CtrlYAndCtrlShiftZBothRedo) {
  Open();
  ByteMemo* memo = form_->Memo1;
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
  TypeText(memo, QStringLiteral("xy"));
  const std::string typed = memo->Bytes();
  for (const QKeyCombination redo : {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                     QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)}) {
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(memo->Bytes(), SampleReceipt::Text());
    QTest::keyClick(memo, redo.key(), redo.keyboardModifiers());
    EXPECT_EQ(memo->Bytes(), typed) << QKeySequence(redo).toString().toStdString();
  }
}

// The file list shows the folder as it is now: choosing the folder shown
// again lists the files made since.
TEST_F(MainFormTest, ChoosingTheShownFolderAgainReadsItAfresh) {
  std::ofstream(dir_ / "a.log") << "x\r\n";
  Open();
  OpenFolder(dir_);
  EXPECT_EQ(Items(form_->FileListBox1), QStringList{"a.log"});
  std::ofstream(dir_ / "b.log") << "y\r\n";
  fs::create_directory(dir_ / "later");
  const QString folder = QString::fromStdString(fs::canonical(dir_).string());
  DoubleClickItem(form_->DirectoryListBox1, folder, Qt::UserRole);
  EXPECT_EQ(form_->DirectoryListBox1->Directory(), folder);
  EXPECT_EQ(Items(form_->FileListBox1), (QStringList{"a.log", "b.log"}));
  EXPECT_TRUE(Items(form_->DirectoryListBox1).last().endsWith(QStringLiteral("later")));
}

// The model list opens as a list of eight rows that scrolls.
TEST_F(MainFormTest, ModelListDropsDownEightRows) {
  Open();
  QComboBox* box = form_->ComboBox1;
  box->setFocus();
  box->showPopup();
  QAbstractItemView* view = box->view();
  // The scroll bar shows once the list is laid out.
  EXPECT_TRUE(QTest::qWaitFor([view] { return view->isVisible() && view->verticalScrollBar()->isVisible(); }));
  const int first = view->indexAt(QPoint(5, 1)).row();
  const int last = view->indexAt(QPoint(5, view->viewport()->height() - 2)).row();
  EXPECT_EQ(last - first + 1, 8);
  EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
  Shot("maskwright_model_list.png");
  EXPECT_TRUE(view->window()->grab().save(QStringLiteral(MASKWRIGHT_ARTIFACT_DIR "/maskwright_model_list_open.png")));
  box->hidePopup();
}

// "Select type" and "Select length type" open centred on the main window,
// wherever it was moved. Qt centres a dialog by itself on each showing, and
// the offscreen platform's even frames make that exact, except that Qt keeps
// the dialog inside the screen: the last place puts the window's centre
// near the screen's corner, where only our centring still centres.
TEST_F(MainFormTest, DialogsOpenCentredOnTheMainWindow) {
  Open();
  form_->ListBox->addItem(QStringLiteral("SUMMA"));
  std::vector<QPoint> offsets;
  auto note_offset = [this, &offsets](QWidget* modal, const char* shot) {
    offsets.push_back(modal->frameGeometry().center() - form_->frameGeometry().center());
    EXPECT_TRUE(modal->grab().save(QStringLiteral(MASKWRIGHT_ARTIFACT_DIR "/%1").arg(shot)));
    modal->close();
  };
  constexpr int kFromCorner = 20;
  const QPoint corner = form_->screen()->availableGeometry().bottomRight() -
                        QPoint(form_->frameGeometry().width() / 2, form_->frameGeometry().height() / 2) -
                        QPoint(kFromCorner, kFromCorner);
  for (const QPoint at : {QPoint(40, 30), QPoint(200, 120), corner}) {
    form_->move(at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->pos() == at; }));
    WhenModal([&](QWidget* modal) {
      ASSERT_EQ(modal, form_->Form3);
      note_offset(modal, "maskwright_select_type.png");
    });
    Drag(form_->ListBox, QStringLiteral("SUMMA"), form_->Memo1, QPoint(30, 30));
    WhenModal([&](QWidget* modal) {
      ASSERT_EQ(modal, form_->Form2);
      note_offset(modal, "maskwright_select_length_type.png");
    });
    Drag(form_->ListBox1, QStringLiteral("."), form_->Memo1, QPoint(30, 30));
  }
  ASSERT_EQ(offsets.size(), 6u);
  for (const QPoint& offset : offsets) {
    EXPECT_LE(std::abs(offset.x()), 1) << offset.x() << "," << offset.y();
    EXPECT_LE(std::abs(offset.y()), 1) << offset.x() << "," << offset.y();
  }
}

// An exception that escapes an event handler is shown, and the program goes
// on.
class Thrower : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Out of resources");
    return QObject::event(e);
  }
};

TEST_F(MainFormTest, ExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
  QString title, text;
  CloseMessage(&title, &text);
  Thrower thrower;
  QEvent event(QEvent::User);
  QApplication::sendEvent(&thrower, &event);
  EXPECT_EQ(title, QStringLiteral("Maskwright"));
  EXPECT_EQ(text, QStringLiteral("Out of resources"));
  // The next event is served, and fails the same way.
  title.clear();
  CloseMessage(&title, &text);
  QApplication::sendEvent(&thrower, &event);
  EXPECT_EQ(title, QStringLiteral("Maskwright"));
}

// The whole program, started as a user starts it, its window closed by the
// test plugin keyscript: closing stores the settings. Under a file size
// limit that no hive fits (`ulimit -f 0`) that write fails with "File too
// large", and the program says that the settings could not be stored, and
// why, and ends normally, where SIGXFSZ, which the kernel sends with the
// failure, would end it. Without the limit it closes without a word.
TEST(MaskwrightProgram, SettingsPastTheFileSizeLimitAreSaidAndTheProgramEndsNormally) {
  testsupport::TempRegistryDir registry;
  auto env = testsupport::UserEnvironmentIn(registry.path() / "home");
  env["QT_QPA_PLATFORM"] = "offscreen";
  env["QT_PLUGIN_PATH"] = MASKWRIGHT_TEST_PLUGINS;
  env["KEYSCRIPT_KEYS"] = "";
  const std::string message =
      "message box: The settings could not be stored under HKEY_CURRENT_USER\\Software\\Velmar\\POS\\Parser: " +
      (registry.path() / "HKEY_CURRENT_USER.reg").string() + ": cannot be written: File too large.";
  for (const bool limited : {true, false}) {
    const std::string limit = limited ? "ulimit -f 0 && " : "";
    testsupport::ChildProcess program(
        {"/bin/sh", "-c", limit + "exec \"$0\" -plugin keyscript", MASKWRIGHT_PROGRAM},
        testsupport::EnvironmentWith(env));
    ASSERT_TRUE(program.started()) << program.error();
    ASSERT_TRUE(program.WaitForExit(std::chrono::seconds(60)))
        << "maskwright did not end within 60 s and was ended; it printed: " << program.output();
    EXPECT_EQ(testsupport::DescribeStatus(*program.status()), "exit status 0") << program.output();
    EXPECT_EQ(program.output().find(message) != std::string::npos, limited) << program.output();
  }
  const std::string hive = testsupport::FileBytes(registry.path() / "HKEY_CURRENT_USER.reg");
  EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Software\\Velmar\\POS\\Parser]"), std::string::npos) << hive;
}

}  // namespace
