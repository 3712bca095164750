// GuardedApplication is the application object of every windowed program
// (Maskwright, Rulebench, Tallyview, tillplug_host), and the one net for
// exceptions: one that would leave an event handler is caught in notify,
// shown in a message box with the program's name as title and the program
// goes on with its next event. Running out of memory shows kNoMemoryText;
// any other exception its own text. Each exception shown also goes to
// standard error, as "<application name>: <text>", one line.
#ifndef POSBRIDGE_PLATFORM_APP_GUARDEDAPPLICATION_H_
#define POSBRIDGE_PLATFORM_APP_GUARDEDAPPLICATION_H_

#include <QApplication>
#include <QString>
#include <exception>

namespace platform {

class GuardedApplication : public QApplication {
 public:
  static constexpr char kNoMemoryText[] = "Not enough memory to finish that.";

  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The text shown for an exception: kNoMemoryText for std::bad_alloc, the
  // text of any other std::exception, and empty for anything else.
  static QString TextOf(std::exception_ptr exception);

  // Shows `text` as an exception is shown: an error box (object name
  // "ExceptionBox") titled with the application's name. While one such box
  // is open, a further exception (from the events it serves) only goes to
  // standard error, so a failing paint cannot pile boxes up.
  static void ShowException(const QString& text);

  // Shows `exception` as notify shows one that leaves a handler: its
  // TextOf, or kNoMemoryText where not even that text can be made. For
  // work done outside the event loop, such as a program's start.
  static void ShowException(std::exception_ptr exception);
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_APP_GUARDEDAPPLICATION_H_
