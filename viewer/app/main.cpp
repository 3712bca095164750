// Tallyview: shows what transaction journals say, by a view configuration.
#include <QApplication>

#include "viewer/app/CTallyviewApp.h"
#include "viewer/app/Resource.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
  CTallyviewApp theApp;
  if (!theApp.InitInstance(QApplication::arguments().mid(1))) return 1;
  return QApplication::exec();
}
