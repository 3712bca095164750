// Maskwright, the designer: decodes captured register streams and helps
// build receipt templates on the text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "designer/app/MaskwrightApplication.h"
#include "platform/FileSizeSignal.h"
#include "designer/app/TMainForm.h"

namespace {

// True when the window system can be reached (or a platform was named).
bool HaveDisplay(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return true;
  }
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (!HaveDisplay(argc, argv)) {
    std::fprintf(stderr,
                 "maskwright: no display (DISPLAY is not set). Start it under a virtual one: "
                 "xvfb-run -a %s\n",
                 argv[0]);
    return 1;
  }
  MaskwrightApplication app(argc, argv);
  try {
    TMainForm form;
    form.show();
    app.exec();
  } catch (const std::exception& e) {
    MaskwrightApplication::ShowException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    MaskwrightApplication::ShowException(QString());
  }
  return 0;
}
