// tillplug_host: a small container of the Tillplug control. It creates the
// control by its ProgID (register libtillplug.so with regsvr32 first),
// draws it on its form as at design time, saves and loads it, and opens,
// sends and closes through the control's dispatch interface.
#include <QApplication>

#include "platform/com/Com.h"
#include "tcpclient/tillplug/Tillplug.h"
#include "tcpclient/tillplug/host/CTillplugHostWnd.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  CoInitialize(nullptr);
  int result = 0;
  {
    CTillplugHostWnd window(kTillplugProgId);
    window.show();
    result = app.exec();
  }
  CoUninitialize();
  return result;
}
