// OffscreenApplication: the application object of a test or benchmark
// program that drives windows without a display (Qt's offscreen platform).
// Made at the first call and kept to the end of the process, since Qt
// allows one per process; later calls return the same object.
#ifndef POSBRIDGE_TESTSUPPORT_OFFSCREENAPPLICATION_H_
#define POSBRIDGE_TESTSUPPORT_OFFSCREENAPPLICATION_H_

#include <QApplication>
#include <QtGlobal>
#include <string>

namespace testsupport {

template <class Application = QApplication>
Application& OffscreenApplication(const char* programName) {
  static std::string name = programName;
  static int argc = 1;
  static char* argv[] = {name.data(), nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static Application* app = new Application(argc, argv);
  return *app;
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_OFFSCREENAPPLICATION_H_
