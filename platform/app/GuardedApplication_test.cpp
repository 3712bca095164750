#include "platform/app/GuardedApplication.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "testsupport/OffscreenApplication.h"

namespace platform {
namespace {

// Throws what it is given from its event handler.
class Thrower : public QObject {
 public:
  explicit Thrower(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    ++handled;
    thrower_();
    return true;
  }

 private:
  std::function<void()> thrower_;
};

// What this process writes to standard error while the object lives (it
// goes to a file in memory meanwhile): the lines the application "Guarded"
// wrote, without Qt's own warnings.
class CapturedStandardError {
 public:
  CapturedStandardError() : file_(memfd_create("stderr", MFD_CLOEXEC)), saved_(dup(STDERR_FILENO)) {
    dup2(file_, STDERR_FILENO);
  }
  ~CapturedStandardError() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(file_);
  }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  std::string GuardedLines() const {
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    for (off_t at = 0; (got = pread(file_, buffer, sizeof buffer, at)) > 0; at += got) text.append(buffer, got);
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("Guarded: ")) kept += line + "\n";
    }
    return kept;
  }

 private:
  int file_;
  int saved_;
};

class GuardedApplicationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::OffscreenApplication<GuardedApplication>("platformapp_test");
    QApplication::setApplicationName(QStringLiteral("Guarded"));
  }

  // Closes the next exception box and records what it said.
  void CloseNextBox() {
    QTimer::singleShot(0, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible() || box->objectName() != "ExceptionBox") continue;
        ++boxes_;
        title_ = box->windowTitle();
        text_ = box->text();
        box->accept();
        return;
      }
    });
  }

  int boxes_ = 0;
  QString title_, text_;
};

TEST_F(GuardedApplicationTest, AnExceptionLeavingAHandlerIsShownAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    QString text;
  };
  const Case cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); },
       QString::fromLatin1(GuardedApplication::kNoMemoryText)},
      {"std::exception", [] { throw std::runtime_error("Out of resources"); },
       QStringLiteral("Out of resources")},
      {"anything else", [] { throw 42; }, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_ = 0;
    Thrower thrower(c.thrower);
    CloseNextBox();
    QEvent event(QEvent::User);
    std::string said;
    {
      CapturedStandardError standardError;
      EXPECT_TRUE(QApplication::sendEvent(&thrower, &event));
      said = standardError.GuardedLines();
    }
    EXPECT_EQ(boxes_, 1);
    EXPECT_EQ(title_, QStringLiteral("Guarded"));
    EXPECT_EQ(text_, c.text);
    EXPECT_EQ(said, "Guarded: " + c.text.toStdString() + "\n");
    // The next event is served as ever.
    CloseNextBox();
    QApplication::sendEvent(&thrower, &event);
    EXPECT_EQ(thrower.handled, 2);
    EXPECT_EQ(boxes_, 2);
  }
}

// A handler that fails again while its box is open (a paint, say) adds no
// second box: the box shown stays the only one, and standard error is
// where the second one is said.
TEST_F(GuardedApplicationTest, AFailureWhileTheBoxIsOpenAddsNoBox) {
  Thrower again([] { throw std::runtime_error("again"); });
  int open_boxes = 0;
  QTimer::singleShot(0, [&] {  // runs in the first box's loop
    // Runs in the loop of whatever box is open last: counts them, closes all.
    QTimer::singleShot(0, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        ++open_boxes;
        box->accept();
      }
    });
    QEvent event(QEvent::User);
    QApplication::sendEvent(&again, &event);
  });
  Thrower first([] { throw std::runtime_error("first"); });
  QEvent event(QEvent::User);
  CapturedStandardError standardError;
  QApplication::sendEvent(&first, &event);
  EXPECT_EQ(again.handled, 1);
  EXPECT_EQ(open_boxes, 1);
  // Standard error has both, the one without a box too.
  EXPECT_EQ(standardError.GuardedLines(), "Guarded: first\nGuarded: again\n");
}

}  // namespace
}  // namespace platform
