// MaskwrightApplication is the designer's application object. An exception
// that escapes an event handler is shown in a message box (the program's
// title, the exception's text, an error icon), and the program then ends:
// every event loop is told to quit and Ending() turns true, which also
// stops a decode in progress.
#ifndef POSBRIDGE_DESIGNER_APP_MASKWRIGHTAPPLICATION_H_
#define POSBRIDGE_DESIGNER_APP_MASKWRIGHTAPPLICATION_H_

#include <QApplication>

class MaskwrightApplication : public QApplication {
 public:
  MaskwrightApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Shows text as the application shows an exception.
  static void ShowException(const QString& text);
  static bool Ending() { return ending_; }

 private:
  static inline bool ending_ = false;
};

#endif  // POSBRIDGE_DESIGNER_APP_MASKWRIGHTAPPLICATION_H_
