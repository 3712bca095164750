// Rulebench: tries receipt templates on sample receipt lines.
#include "platform/file/FileSizeSignal.h"
#include "platform/app/DisplayCheck.h"
#include "platform/app/GuardedApplication.h"
#include "checker/app/CRulebenchApp.h"
#include "checker/app/Resource.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  // When the display check fails, the program exits with its status before any application object
  // is made.
  if (!platform::DisplayCheck::Check("rulebench", argc, argv)) return platform::DisplayCheck::kExitStatus;
  platform::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rulebench"));
  QApplication::setApplicationVersion(QString::fromLatin1(kRulebenchVersion));
  CRulebenchApp theApp;
  // InitInstance runs the program; main returns 0 whatever it returns.
  theApp.InitInstance();
  return 0;
}
