#include "designer/app/MaskwrightApplication.h"

#include <QMessageBox>
#include <exception>

MaskwrightApplication::MaskwrightApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Maskwright"));
}

void MaskwrightApplication::ShowException(const QString& text) {
  QMessageBox box(QMessageBox::Critical, applicationName(), text, QMessageBox::Ok);
  box.setObjectName(QStringLiteral("ExceptionBox"));
  box.exec();
}

bool MaskwrightApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ending_ = true;
    ShowException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ending_ = true;
    ShowException(QString());
  }
  exit(0);
  return true;
}
