// CTillplugPropPage is the control's one property page, "General": built
// on dialog template 200, with nothing to show or edit.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGPROPPAGE_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGPROPPAGE_H_

#include "platform/control/COleObjectFactory.h"
#include "platform/control/COlePropertyPage.h"

class CTillplugPropPage final : public COlePropertyPage {
 public:
  class CTillplugPropPageFactory final : public COleObjectFactory {
   public:
    CTillplugPropPageFactory();
    BOOL UpdateRegistry(BOOL bRegister) override;
  };
  static CTillplugPropPageFactory factory;

  static HRESULT Create(REFIID riid, void** ppv);

 private:
  CTillplugPropPage();
  ~CTillplugPropPage() override = default;
};

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGPROPPAGE_H_
