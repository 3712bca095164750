// For tests of a whole windowed program: a Qt generic plugin that a test
// loads into the program it starts ("-plugin keyscript", with
// QT_PLUGIN_PATH naming the folder that holds this plugin's "generic"
// folder). Once the program's main window is active it types the keys of
// the environment variable KEYSCRIPT_KEYS into it (key sequences in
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

class KeyScript : public QObject {
 public:
  KeyScript() {
    connect(&m_boxes, &QTimer::timeout, this, &KeyScript::DismissBox);
    m_boxes.start(kPollMilliseconds);
    QTimer::singleShot(0, this, &KeyScript::Run);
  }

 private:
  static QMainWindow* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<QMainWindow*>(widget);
      if (window != nullptr && window->isVisible()) return window;
    }
    return nullptr;
  }

  void Run() {
    QMainWindow* window = MainWindow();
    if (window == nullptr) {  // not shown yet
      QTimer::singleShot(kPollMilliseconds, this, &KeyScript::Run);
      return;
    }
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) std::fputs("keyscript: the window is not active\n", stdout);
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
