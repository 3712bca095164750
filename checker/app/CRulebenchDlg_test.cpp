#include "checker/app/CRulebenchDlg.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "checker/app/Resource.h"
#include "designer/app/DirectoryListBox.h"
#include "designer/app/FileListBox.h"
#include "designer/app/TMainForm.h"
#include "platform/memo/qt/ByteMemo.h"
#include "platform/registry/CRegistryKey.h"
#include "platform/registry/Registry.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LockHolder.h"
#include "testsupport/OffscreenApplication.h"
#include "testsupport/TempRegistryDir.h"

namespace {

namespace fs = std::filesystem;

QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

class RulebenchDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::OffscreenApplication("rulebench_test");
  }

  void TearDown() override {
    ResultList::SetMain(nullptr);
    dlg_.reset();
  }

  // Opens the dialog as the application's main window, as the program does.
  void Open() {
    dlg_ = std::make_unique<CRulebenchDlg>();
    ResultList::SetMain(dlg_.get());
    dlg_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg_.get()));
    templates_ = dlg_->findChild<ByteMemo*>(QStringLiteral("IDC_TEMPLATES"));
    data_ = dlg_->findChild<ByteMemo*>(QStringLiteral("IDC_DATA"));
    check_ = dlg_->findChild<QPushButton*>(QStringLiteral("IDC_CHECK"));
    result_ = dlg_->findChild<QListWidget*>(QStringLiteral("IDC_RESULT"));
    ASSERT_TRUE(templates_ && data_ && check_ && result_);
  }

  // Types text as key presses; QTest::keyClicks knows only ASCII keys.
  static void TypeText(QWidget* box, const QString& text) {
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClicks(box, QString(c));
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &press);
      QApplication::sendEvent(box, &release);
    }
  }

  // Types lines into a box, pressing Enter between them.
  static void TypeLines(ByteMemo* box, const QStringList& lines) {
    box->setFocus();
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(box, Qt::Key_Return);
      TypeText(box, lines[i]);
    }
  }

  testsupport::TempRegistryDir temp_;
  const fs::path& dir_ = temp_.path();
  std::unique_ptr<CRulebenchDlg> dlg_;
  ByteMemo* templates_ = nullptr;
  ByteMemo* data_ = nullptr;
  QPushButton* check_ = nullptr;
  QListWidget* result_ = nullptr;
};

TEST_F(RulebenchDlgTest, CaptionControlsAndIds) {
  Open();
  EXPECT_EQ(dlg_->windowTitle(), QStringLiteral("Rulebench 4.6.0.0"));
  EXPECT_EQ(check_->text(), QStringLiteral("Check"));
  EXPECT_EQ(templates_->property("controlId").toInt(), IDC_TEMPLATES);
  EXPECT_EQ(data_->property("controlId").toInt(), IDC_DATA);
  EXPECT_EQ(check_->property("controlId").toInt(), IDC_CHECK);
  EXPECT_EQ(result_->property("controlId").toInt(), IDC_RESULT);
  QStringList labels;
  for (const QLabel* label : dlg_->findChildren<QLabel*>()) labels << label->text();
  EXPECT_EQ(labels, (QStringList{"Templates:", "Data:", "Result:"}));
  // Layout follows the dialog units: the boxes share one width and stack.
  EXPECT_EQ(templates_->width(), data_->width());
  EXPECT_LT(templates_->geometry().bottom(), data_->y());
  EXPECT_LT(data_->geometry().bottom(), result_->y());
  EXPECT_EQ(check_->geometry().right(), result_->geometry().right());
}

TEST_F(RulebenchDlgTest, CheckListsEveryMatchAndTextsSurviveARestart) {
  Open();
  TypeLines(templates_, {"(?P<item>[%char%]+)", "(?P<sum__1>[0-9]+),(?P<sum__2>[0-9]+)"});
  TypeLines(data_, {QStringLiteral("Хлеб"), "12,50", "", "Milk  ", "3,10"});
  QTest::mouseClick(check_, Qt::LeftButton);

  const QStringList expected{QStringLiteral("Name:item, Value:Хлеб"), "Name:sum, Value:1250",
                             "Name:item, Value:Milk", "Name:sum, Value:310"};
  EXPECT_EQ(Items(result_), expected);
  // Pressing Check again gives the same list, not a longer one.
  QTest::mouseClick(check_, Qt::LeftButton);
  EXPECT_EQ(Items(result_), expected);

  const QString shot = QStringLiteral(RULEBENCH_ARTIFACT_DIR "/rulebench_after_check.png");
  EXPECT_TRUE(dlg_->grab().save(shot));

  const std::string templ = templates_->Bytes();
  const std::string data = data_->Bytes();
  QTest::keyClick(data_, Qt::Key_Escape);  // Esc in a text box closes the dialog too
  EXPECT_FALSE(dlg_->isVisible());

  std::ifstream hive(dir_ / "HKEY_LOCAL_MACHINE.reg", std::ios::binary);
  std::stringstream text;
  text << hive.rdbuf();
  EXPECT_NE(text.str().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmar\\POS\\RULEBENCH]"),
            std::string::npos);

  Open();
  EXPECT_EQ(templates_->Bytes(), templ);
  EXPECT_EQ(data_->Bytes(), data);
  EXPECT_EQ(result_->count(), 0);
}

TEST_F(RulebenchDlgTest, EnterMakesNewLinesInTheBoxesAndDoesNothingElsewhere) {
  Open();
  TypeLines(templates_, {"a", "b"});
  EXPECT_EQ(templates_->Bytes(), "a\r\nb");
  // TAB moves on to the data box, and Shift+TAB back; neither is typed.
  QTest::keyClick(templates_, Qt::Key_Tab);
  EXPECT_TRUE(data_->hasFocus());
  QTest::keyClick(data_, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(templates_->hasFocus());
  EXPECT_EQ(templates_->Bytes(), "a\r\nb");
  EXPECT_EQ(data_->Bytes(), "");
  result_->setFocus();
  QTest::keyClick(result_, Qt::Key_Return);
  QTest::keyClick(dlg_.get(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(dlg_->isVisible());
}

TEST_F(RulebenchDlgTest, EnterOutsideTheTextBoxesDoesNotRunCheck) {
  Open();
  TypeLines(templates_, {"(?P<item>[%char%]+)"});
  TypeLines(data_, {"Milk"});
  result_->setFocus();
  QTest::keyClick(result_, Qt::Key_Return);
  QTest::keyClick(result_, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(dlg_.get(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(result_->count(), 0);
  EXPECT_TRUE(dlg_->isVisible());
  // The same texts do list a parameter when Check is pressed.
  QTest::mouseClick(check_, Qt::LeftButton);
  EXPECT_EQ(Items(result_), QStringList{QStringLiteral("Name:item, Value:Milk")});
}

TEST_F(RulebenchDlgTest, EnterOnTheFocusedCheckButtonRunsCheck) {
  Open();
  TypeLines(templates_, {"(?P<item>[%char%]+)"});
  TypeLines(data_, {"Milk"});
  check_->setFocus();
  QTest::keyClick(check_, Qt::Key_Return);
  EXPECT_EQ(Items(result_), QStringList{QStringLiteral("Name:item, Value:Milk")});
  EXPECT_TRUE(dlg_->isVisible());
}

TEST_F(RulebenchDlgTest, CloseBoxSavesBothTexts) {
  Open();
  TypeLines(templates_, {"t1", "t2"});
  TypeLines(data_, {"d"});
  dlg_->close();
  EXPECT_FALSE(dlg_->isVisible());
  Open();
  EXPECT_EQ(templates_->Bytes(), "t1\r\nt2");
  EXPECT_EQ(data_->Bytes(), "d");
}

// Texts kept from an earlier run with bytes that have no letter of their
// own (ESC, and 0x98, which 1251 leaves unassigned) reach the matcher and
// go back to the registry unchanged.
TEST_F(RulebenchDlgTest, StoredControlBytesReachTheMatcherAndAreStoredBackUnchanged) {
  const std::string templ = "\x98\x1B(?P<x>[%char%]+)";
  const std::string text = "\x98\x1B" "abc\r\nno";
  {
    CRegistryKey key(CRulebenchDlg::kRegistryKey, true);
    ASSERT_TRUE(key.WriteString(CRulebenchDlg::kTemplateValue, templ.c_str()));
    ASSERT_TRUE(key.WriteString(CRulebenchDlg::kTextValue, text.c_str()));
  }
  Open();
  QTest::mouseClick(check_, Qt::LeftButton);
  EXPECT_EQ(Items(result_), QStringList{QStringLiteral("Name:x, Value:abc")});
  dlg_->close();
  CRegistryKey key(CRulebenchDlg::kRegistryKey, false);
  EXPECT_EQ(key.ReadText(CRulebenchDlg::kTemplateValue), templ);
  EXPECT_EQ(key.ReadText(CRulebenchDlg::kTextValue), text);
}

// Texts longer than the 10,240 bytes a short setting is read with: each
// is shown whole, and closing the dialog leaves the hive as it was. They
// used to come back empty, and the empty boxes were stored over them.
TEST_F(RulebenchDlgTest, LongStoredTextsAreShownWholeAndStayStored) {
  std::string data;
  while (data.size() < 12000) data += "Total 12.50\r\n";
  data.resize(12000);
  const std::string templ = "(?P<sum>[%number%]+)" + std::string(12000 - 20, ' ');
  {
    CRegistryKey key(CRulebenchDlg::kRegistryKey, true);
    ASSERT_TRUE(key.WriteString(CRulebenchDlg::kTemplateValue, templ.c_str()));
    ASSERT_TRUE(key.WriteString(CRulebenchDlg::kTextValue, data.c_str()));
  }
  const fs::path hive = dir_ / "HKEY_LOCAL_MACHINE.reg";
  const std::string before = testsupport::FileBytes(hive);
  Open();
  EXPECT_TRUE(templates_->Bytes() == templ) << templates_->Bytes().size() << " bytes shown";
  EXPECT_TRUE(data_->Bytes() == data) << data_->Bytes().size() << " bytes shown";
  EXPECT_TRUE(dlg_->grab().save(QStringLiteral(RULEBENCH_ARTIFACT_DIR "/rulebench_long_texts.png")));
  QTest::keyClick(data_, Qt::Key_Escape);
  ASSERT_FALSE(dlg_->isVisible());
  const std::string after = testsupport::FileBytes(hive);
  EXPECT_TRUE(after == before) << "the hive went from " << before.size() << " to " << after.size() << " bytes";
  CRegistryKey key(CRulebenchDlg::kRegistryKey, false);
  EXPECT_TRUE(key.ReadText(CRulebenchDlg::kTemplateValue) == templ);
  EXPECT_TRUE(key.ReadText(CRulebenchDlg::kTextValue) == data);
}

// Closing stores both texts as one registry operation: while another
// program holds the hive's lock, the close gives up within 10 s, says why
// once, and the hive keeps its bytes. Each text waited 5 s of its own.
TEST_F(RulebenchDlgTest, CloseWhileAnotherProgramHoldsTheLockGivesUpWithinSeconds) {
  Open();
  TypeLines(templates_, {"t"});
  TypeLines(data_, {"d"});
  dlg_->close();
  const fs::path hive = dir_ / "HKEY_LOCAL_MACHINE.reg";  // where the texts went
  const std::string before = testsupport::FileBytes(hive);
  ASSERT_NE(before.find("RULEBENCH"), std::string::npos) << before;
  Open();
  TypeLines(templates_, {"other"});
  TypeLines(data_, {"texts"});
  testsupport::LockHolder holder(fs::path(hive.string() + ".lock"));
  ASSERT_TRUE(holder.held()) << holder.error();
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  dlg_->close();
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(holder.Release(), 0);
  EXPECT_LT(took, std::chrono::seconds(10));
  const std::string held = "is held by another program";
  EXPECT_NE(messages.find(held), std::string::npos) << messages;
  EXPECT_EQ(messages.find(held), messages.rfind(held)) << messages;
  EXPECT_EQ(testsupport::FileBytes(hive), before);
}

// With both hives' locks held and no key yet, the start tries to make the
// key in each hive: the waits share one bound.
TEST_F(RulebenchDlgTest, StartWhileOtherProgramsHoldBothLocksGivesUpWithinSeconds) {
  testsupport::LockHolder machine(dir_ / "HKEY_LOCAL_MACHINE.reg.lock");
  testsupport::LockHolder user(dir_ / "HKEY_CURRENT_USER.reg.lock");
  ASSERT_TRUE(machine.held()) << machine.error();
  ASSERT_TRUE(user.held()) << user.error();
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  Open();
  const auto took = std::chrono::steady_clock::now() - start;
  testing::internal::GetCapturedStderr();
  EXPECT_LT(took, std::chrono::seconds(9));
  EXPECT_TRUE(templates_->Bytes().empty());
  EXPECT_EQ(machine.Release(), 0);
  EXPECT_EQ(user.Release(), 0);
}

TEST_F(RulebenchDlgTest, CompileFailureListsNothing) {
  Open();
  TypeLines(templates_, {"(?P<x>a"});
  TypeLines(data_, {"a"});
  QTest::mouseClick(check_, Qt::LeftButton);
  EXPECT_EQ(result_->count(), 0);
}

TEST_F(RulebenchDlgTest, RegistryThatRefusesEverythingLeavesTheTextsEmpty) {
  platform::SetHiveReadOnly(HKEY_LOCAL_MACHINE, true);
  platform::SetHiveReadOnly(HKEY_CURRENT_USER, true);
  Open();
  EXPECT_TRUE(templates_->Bytes().empty());
  TypeLines(templates_, {"kept nowhere"});
  QTest::keyClick(dlg_.get(), Qt::Key_Escape);
  EXPECT_FALSE(fs::exists(dir_ / "HKEY_LOCAL_MACHINE.reg"));
  EXPECT_FALSE(fs::exists(dir_ / "HKEY_CURRENT_USER.reg"));
}

TEST_F(RulebenchDlgTest, AboutBoxFromTheContextMenuCommand) {
  Open();
  QString title;
  QStringList lines;
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    title = about->windowTitle();
    about->grab().save(QStringLiteral(RULEBENCH_ARTIFACT_DIR "/rulebench_about.png"));
    for (const QLabel* label : about->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) lines << label->text();
    }
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
  });
  dlg_->OnSysCommand(IDM_ABOUTBOX);
  EXPECT_EQ(title, QStringLiteral("About Rulebench"));
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines[0], QStringLiteral("Rulebench Version 4.6.0.0"));
}

// The designer's text area hands a line and a template on it to Rulebench
// through the clipboard, as a person does: a capture line that begins with
// ESC (model 22 leaves the printer's ESC E in it), and the same line with
// its price made a parameter. The ESC arrives as ESC, so the template
// compiles and matches, and both texts are stored byte for byte.
TEST_F(RulebenchDlgTest, ALineAndItsTemplateCopiedFromTheDesignerMatchAndAreStoredAsTheyAre) {
  const fs::path folder = fs::path(POS_SHARED_DATA) / "escpos";
  const std::string name = "escpos-php__receipt-with-logo.bin";
  if (!fs::exists(folder / name)) GTEST_SKIP() << "no shared captures";
  TMainForm designer;
  designer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
  ASSERT_TRUE(designer.DirectoryListBox1->SetDirectory(QString::fromStdString(folder.string())));
  designer.ComboBox1->setCurrentIndex(22);
  const auto files = designer.FileListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly);
  ASSERT_EQ(files.size(), 1);
  const QPoint at = designer.FileListBox1->visualItemRect(files.front()).center();
  QTest::mouseClick(designer.FileListBox1->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(designer.FileListBox1->viewport(), Qt::LeftButton, {}, at);

  // Line 5, selected with the keys and copied with Ctrl+C.
  ByteMemo* memo = designer.Memo1;
  ASSERT_GE(memo->text().LineCount(), 5u);
  const std::string line(memo->text().LineBytes(4));
  ASSERT_EQ(line.substr(0, 2), "\x1B" "E");
  const std::string price = "4.00";
  ASSERT_EQ(line.substr(line.size() - price.size()), price);
  QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, memo->PointOf(memo->text().LineStart(4)));
  QTest::keyClick(memo, Qt::Key_End, Qt::ShiftModifier);
  ASSERT_EQ(memo->SelBytes(), line);
  QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);

  Open();
  data_->setFocus();
  QTest::keyClick(data_, Qt::Key_V, Qt::ControlModifier);

  // The price becomes a parameter, typed over it; the line is copied with
  // the text area's context menu.
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_End);
  for (size_t i = 0; i < price.size(); ++i) QTest::keyClick(memo, Qt::Key_Left, Qt::ShiftModifier);
  const std::string parameter = "(?P<price>[%number%]+)";
  QTest::keyClicks(memo, QString::fromStdString(parameter));
  const std::string templ = line.substr(0, line.size() - price.size()) + parameter;
  QTest::keyClick(memo, Qt::Key_Home, Qt::ShiftModifier);
  ASSERT_EQ(memo->SelBytes(), templ);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 20), memo->viewport()->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(memo->viewport(), &menu);
  ASSERT_TRUE(designer.PopupMenu1->isVisible());
  QTest::mouseClick(designer.PopupMenu1, Qt::LeftButton, {},
                    designer.PopupMenu1->actionGeometry(designer.EditCopy1).center());
  EXPECT_EQ(QGuiApplication::clipboard()->text().left(2), QStringLiteral("\x1B" "E"));

  templates_->setFocus();
  QTest::keyClick(templates_, Qt::Key_V, Qt::ControlModifier);
  QTest::mouseClick(check_, Qt::LeftButton);
  const QStringList expected{QStringLiteral("Name:price, Value:4.00")};
  EXPECT_EQ(Items(result_), expected);
  EXPECT_TRUE(dlg_->grab().save(QStringLiteral(RULEBENCH_ARTIFACT_DIR "/rulebench_escape_from_designer.png")));

  QTest::keyClick(dlg_.get(), Qt::Key_Escape);
  {
    CRegistryKey key(CRulebenchDlg::kRegistryKey, false);
    EXPECT_EQ(key.ReadText(CRulebenchDlg::kTemplateValue), templ);
    EXPECT_EQ(key.ReadText(CRulebenchDlg::kTextValue), line);
  }
  // What was stored comes back into the boxes and matches again.
  Open();
  QTest::mouseClick(check_, Qt::LeftButton);
  EXPECT_EQ(Items(result_), expected);
}

// The line ends a printer sends, decoded in the designer's text area,
// copied there with Ctrl+C and pasted into both boxes with Ctrl+V: a lone
// CR, a lone LF and CR CR LF stay what they were in the boxes, in what
// Check cuts into lines (a lone LF stays inside its line) and in what is
// stored. They used to become one CR LF each. A NUL, which would end the
// stored text, is checked and stored as '?', as it always was.
TEST_F(RulebenchDlgTest, LineEndsCopiedFromTheDesignerStayAsTheyWere) {
  using namespace std::string_literals;
  const struct {
    std::string bytes;
    std::string stored;
    QStringList results;
  } cases[] = {
      {"a\rb", "a\rb", {"Name:line, Value:a", "Name:line, Value:b"}},
      {"a\nb", "a\nb", {"Name:line, Value:a\nb"}},
      {"a\r\r\nb", "a\r\r\nb", {"Name:line, Value:a", "Name:line, Value:b"}},
      {"a\0b\r\nc"s, "a?b\r\nc", {"Name:line, Value:a?b", "Name:line, Value:c"}},
  };
  TMainForm designer;
  designer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
  ByteMemo* memo = designer.Memo1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    memo->SetBytes(c.bytes);  // as a decode run shows it
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);

    // Pasted over what the boxes kept from the case before.
    Open();
    for (ByteMemo* box : {templates_, data_}) {
      box->setFocus();
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
      EXPECT_EQ(box->Bytes(), c.bytes);
    }
    QTest::mouseClick(check_, Qt::LeftButton);
    EXPECT_EQ(result_->count(), 0);
    // A template that takes every line whole, typed over the pasted one.
    QTest::keyClick(templates_, Qt::Key_A, Qt::ControlModifier);
    TypeLines(templates_, {"(?P<line>[^\\r]+)"});
    QTest::mouseClick(check_, Qt::LeftButton);
    EXPECT_EQ(Items(result_), c.results);
    EXPECT_TRUE(dlg_->grab().save(QStringLiteral(RULEBENCH_ARTIFACT_DIR "/rulebench_line_ends_%1.png").arg(&c - cases)));
    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    CRegistryKey key(CRulebenchDlg::kRegistryKey, false);
    EXPECT_EQ(key.ReadText(CRulebenchDlg::kTextValue), c.stored);
  }
  EXPECT_TRUE(designer.grab().save(QStringLiteral(RULEBENCH_ARTIFACT_DIR "/rulebench_line_ends_in_designer.png")));
}

}  // namespace
