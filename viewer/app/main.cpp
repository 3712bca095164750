// Tallyview: shows what transaction journals say, by a view configuration.
#include "platform/file/FileSizeSignal.h"
#include "platform/app/DisplayCheck.h"
#include "platform/app/GuardedApplication.h"
#include "viewer/app/CTallyviewApp.h"
#include "viewer/app/Resource.h"

int main(int argc, char** argv) {
  // This is done before anything writes a file, so that a save over the file size limit fails with
  // an error and SIGXFSZ does not end the process.
  platform::IgnoreFileSizeSignal();
  // When the display check fails, the program ends with that check's status before any Qt
  // application exists.
  if (!platform::DisplayCheck::Check("tallyview", argc, argv)) return platform::DisplayCheck::kExitStatus;
  platform::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
  CTallyviewApp theApp;
  // The arguments after the program name go to InitInstance; a false return ends the program with
  // status 1.
  if (!theApp.InitInstance(QApplication::arguments().mid(1))) return 1;
  return QApplication::exec();
}
