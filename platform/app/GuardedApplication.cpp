/*
 * Catches exceptions that escape event delivery in notify and turns each into text with TextOf.
 * ShowException writes that text to standard error, then opens a modal box unless one is already
 * open. g_showing is the state shared between those calls, and it is what blocks the nesting of
 * boxes.
 */
#include "platform/app/GuardedApplication.h"

#include <QMessageBox>
#include <cstdio>
#include <new>

namespace platform {

namespace {

// File-scope, so it is shared by every call. It is true only while a box's exec runs, and is
// cleared even when building or showing the box throws.
bool g_showing = false;

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString GuardedApplication::TextOf(std::exception_ptr exception) {
  try {
    std::rethrow_exception(exception);
  } catch (const std::bad_alloc&) {
    return QString::fromLatin1(kNoMemoryText);
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QString();
  }
}

void GuardedApplication::ShowException(const QString& text) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(applicationName()), qPrintable(text));
  if (g_showing) return;
  g_showing = true;
  try {
    QMessageBox box(QMessageBox::Critical, applicationName(), text, QMessageBox::Ok,
                    activeWindow());
    box.setObjectName(QStringLiteral("ExceptionBox"));
    box.exec();
  } catch (...) {
    // Not even the box could be shown; standard error has the text.
  }
  g_showing = false;
}

void GuardedApplication::ShowException(std::exception_ptr exception) {
  QString text;
  try {
    text = TextOf(exception);
  } catch (...) {
    // TextOf itself can throw, for example bad_alloc while making the QString. In that case the
    // fixed text is shown instead.
    text = QString::fromLatin1(kNoMemoryText);
  }
  ShowException(text);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
  }
  // Reached only after an exception. The event counts as handled, so delivery carries on with the
  // next event.
  return true;
}

}  // namespace platform
