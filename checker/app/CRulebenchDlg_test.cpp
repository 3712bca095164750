#include "checker/app/CRulebenchDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "checker/app/Resource.h"
#include "testsupport/OffscreenApplication.h"
#include "platform/registry/Registry.h"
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
    templates_ = dlg_->findChild<QPlainTextEdit*>(QStringLiteral("IDC_TEMPLATES"));
    data_ = dlg_->findChild<QPlainTextEdit*>(QStringLiteral("IDC_DATA"));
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
  static void TypeLines(QPlainTextEdit* box, const QStringList& lines) {
    box->setFocus();
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(box, Qt::Key_Return);
      TypeText(box, lines[i]);
    }
  }

  testsupport::TempRegistryDir temp_;
  const fs::path& dir_ = temp_.path();
  std::unique_ptr<CRulebenchDlg> dlg_;
  QPlainTextEdit* templates_ = nullptr;
  QPlainTextEdit* data_ = nullptr;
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

  const QString templ = templates_->toPlainText();
  const QString data = data_->toPlainText();
  QTest::keyClick(data_, Qt::Key_Escape);  // Esc in a text box closes the dialog too
  EXPECT_FALSE(dlg_->isVisible());

  std::ifstream hive(dir_ / "HKEY_LOCAL_MACHINE.reg", std::ios::binary);
  std::stringstream text;
  text << hive.rdbuf();
  EXPECT_NE(text.str().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmar\\POS\\RULEBENCH]"),
            std::string::npos);

  Open();
  EXPECT_EQ(templates_->toPlainText(), templ);
  EXPECT_EQ(data_->toPlainText(), data);
  EXPECT_EQ(result_->count(), 0);
}

TEST_F(RulebenchDlgTest, EnterMakesNewLinesInTheBoxesAndDoesNothingElsewhere) {
  Open();
  TypeLines(templates_, {"a", "b"});
  EXPECT_EQ(templates_->toPlainText(), QStringLiteral("a\nb"));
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
  EXPECT_EQ(templates_->toPlainText(), QStringLiteral("t1\nt2"));
  EXPECT_EQ(data_->toPlainText(), QStringLiteral("d"));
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
  EXPECT_TRUE(templates_->toPlainText().isEmpty());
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

}  // namespace
