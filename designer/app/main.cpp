// Maskwright, the designer: decodes captured register streams and helps
// build receipt templates on the text.
#include <exception>

#include "designer/app/MaskwrightApplication.h"
#include "designer/app/TMainForm.h"
#include "platform/file/FileSizeSignal.h"
#include "platform/app/DisplayCheck.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (!platform::DisplayCheck::Check("maskwright", argc, argv)) return platform::DisplayCheck::kExitStatus;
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
