// For tests of a whole windowed program: a Qt generic plugin that a test
// loads into the program it starts ("-plugin keyscript", with
// QT_PLUGIN_PATH naming the folder that holds this plugin's "generic"
// folder). Once the program's window (its main window, else its dialog or
// plain window) is active it says so on standard output, "keyscript: the
// window is active on <Qt's platform>", writes a picture of it to the PNG
// file KEYSCRIPT_SCREENSHOT names (when set), types the keys of the
// environment variable KEYSCRIPT_KEYS into it (key sequences in
// QKeySequence's portable form, separated by ";", e.g. "Ctrl+S"), then
// closes the window, as its user would end the program. The text of every
// message box that opens meanwhile is written to standard output, one
// line "message box: <text>" each (its line breaks shown as " | "), and
// the box is dismissed. Nothing of it is linked into a program.
#include <QApplication>
#include <QGenericPlugin>
#include <QKeySequence>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kPollMilliseconds = 20;
constexpr int kActiveMilliseconds = 10000;

class KeyScript : public QObject {
 public:
  KeyScript() {
    connect(&m_boxes, &QTimer::timeout, this, &KeyScript::DismissBox);
    m_boxes.start(kPollMilliseconds);
    QTimer::singleShot(0, this, &KeyScript::Run);
  }

 private:
  // The program's window once it is shown: a main window, else a window
  // or dialog that is not a message box.
  static QWidget* MainWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
      if (widget->isVisible() && qobject_cast<QMainWindow*>(widget) != nullptr) return widget;
    }
    for (QWidget* widget : windows) {
      const Qt::WindowType type = widget->windowType();
      if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
          qobject_cast<QMessageBox*>(widget) == nullptr) {
        return widget;
      }
    }
    return nullptr;
  }

  void Run() {
    QWidget* window = MainWindow();
    if (window == nullptr) {  // not shown yet
      QTimer::singleShot(kPollMilliseconds, this, &KeyScript::Run);
      return;
    }
    // Waited for as the window's own state: QTest's wait falls back to the
    // window being shown where the platform does not report activation
    // (Wayland), and says so on standard error.
    window->activateWindow();
    if (QTest::qWaitFor([window] { return window->isActiveWindow(); }, kActiveMilliseconds)) {
      std::printf("keyscript: the window is active on %s\n", qPrintable(QGuiApplication::platformName()));
    } else {
      std::fputs("keyscript: the window is not active\n", stdout);
    }
    std::fflush(stdout);
    const QString screenshot = qEnvironmentVariable("KEYSCRIPT_SCREENSHOT");
    if (!screenshot.isEmpty() && !window->grab().save(screenshot)) {
      std::printf("keyscript: cannot write %s\n", qPrintable(screenshot));
    }
    const QStringList keys = qEnvironmentVariable("KEYSCRIPT_KEYS").split(u';', Qt::SkipEmptyParts);
    for (const QString& key : keys) {
      QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
      QTest::keySequence(target, QKeySequence(key, QKeySequence::PortableText));
    }
    window->close();
  }

  void DismissBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == m_dismissed) return;
    m_dismissed = box;
    QString text = box->text();
    text.replace(u'\n', QStringLiteral(" | "));
    std::printf("message box: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
    if (box->escapeButton() != nullptr) {
      box->escapeButton()->click();
    } else {
      box->reject();
    }
  }

  QTimer m_boxes;
  QMessageBox* m_dismissed = nullptr;
};

class KeyScriptPlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "KeyScriptPlugin.json")

 public:
  QObject* create(const QString&, const QString&) override { return new KeyScript; }
};

}  // namespace

#include "KeyScriptPlugin.moc"
