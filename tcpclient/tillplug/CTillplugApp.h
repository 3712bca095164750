// The module object of the Tillplug control module.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGAPP_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGAPP_H_

#include "platform/control/COleControlModule.h"

class CTillplugApp final : public COleControlModule {
 public:
  CTillplugApp() { InitInstance(); }
  ~CTillplugApp() override { ExitInstance(); }

  BOOL InitInstance() override;
  int ExitInstance() override;
};

extern CTillplugApp theApp;

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGAPP_H_
