// tillplug_host: a small container of the Tillplug control. It creates the
// control by its ProgID (register libtillplug.so with regsvr32 first),
// draws it on its form as at design time, saves and loads it, and opens,
// sends and closes through the control's dispatch interface. It takes no
// arguments of its own, only Qt's (such as -platform offscreen).
#include <cstdio>

#include "platform/FileSizeSignal.h"
#include "platform/app/GuardedApplication.h"
#include "platform/com/Com.h"
#include "tcpclient/tillplug/Tillplug.h"
#include "tcpclient/tillplug/host/CTillplugHostWnd.h"
#include "tcpclient/HostMessages.h"

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  platform::GuardedApplication app(argc, argv);  // takes Qt's own arguments out of argv
  if (argc != 1) {
    std::fprintf(stderr, "usage: tillplug_host [Qt options]\n");
    return 2;
  }
  CoInitialize(nullptr);
  int result = 0;
  {
    CTillplugHostWnd window(kTillplugProgId, RegisterCommand(TILLPLUG_REGSVR32, TILLPLUG_MODULE));
    window.show();
    result = app.exec();
  }
  CoUninitialize();
  return result;
}
