// tillplug_host: a small container of the Tillplug control. It creates the
// control by its ProgID (register libtillplug.so with regsvr32 first),
// draws it on its form as at design time, saves and loads it, and opens,
// sends and closes through the control's dispatch interface. It takes no
// arguments of its own, only Qt's (such as -platform offscreen). When the
// control cannot be created, what the window says (for a control that is
// not registered, how to register it) also goes to standard error, where
// it can be copied from a terminal.
#include <cstdio>

#include "platform/file/FileSizeSignal.h"
#include "platform/app/DisplayCheck.h"
#include "platform/app/GuardedApplication.h"
#include "platform/com/Com.h"
#include "platform/com/RegistrationAdvice.h"
#include "tcpclient/tillplug/Tillplug.h"
#include "tcpclient/tillplug/host/CTillplugHostWnd.h"
#include "tcpclient/HostMessages.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  if (!platform::DisplayCheck::Check("tillplug_host", argc, argv)) {
    return platform::DisplayCheck::kExitStatus;
  }
  platform::GuardedApplication app(argc, argv);  // takes Qt's own arguments out of argv
  if (argc != 1) {
    std::fprintf(stderr, "usage: tillplug_host [Qt options]\n");
    return 2;
  }
  CoInitialize(nullptr);
  int result = 0;
  {
    const std::string start = platform::CommandLine({platform::ThisProgram("tillplug_host")});
    CTillplugHostWnd window(kTillplugProgId, NotRegisteredAdvice("The control", "tillplug_host", start,
                                                                TILLPLUG_REGSVR32, TILLPLUG_MODULE));
    if (!window.Site().HasControl()) {
      std::fprintf(stderr, "%s\n", window.StatusText().toUtf8().constData());
    }
    window.show();
    result = app.exec();
  }
  CoUninitialize();
  return result;
}
