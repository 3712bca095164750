// CTillplugCtrl is the Tillplug control: the dispatch face (_DTillplug) of
// one reconnecting TCP client, for containers that embed controls.
//
//   Open(ip_address, port)  ends any open connection, then starts a client
//                           with unlimited attempts (the low 16 bits of
//                           port name the port, so -1 is 65535)
//   Send(str) -> 0          hands the text (already in 1251) to the open
//                           connection; nothing while closed
//   Close() -> 0            ends the open connection, if any; harmless twice
//   AboutBox()              the modal About box (CTillplugAboutDlg)
//
// The control is invisible at run time; at design time it draws a white
// rectangle with the ellipse inscribed in it. It persists its version
// (1.0) and what the framework stores; it has no properties of its own.
//
// m_lock guards m_client and is held around every use of it; Close (and
// so Open and the destructor) holds it while the client's threads stop,
// about 20 s at worst. The engine's threads never take it.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGCTRL_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGCTRL_H_

#include <memory>
#include <mutex>

#include "platform/control/COleControl.h"
#include "platform/control/COleObjectFactory.h"
#include "tcpclient/CTcpClient.h"

class CTillplugCtrl final : public COleControl {
 public:
  class CTillplugCtrlFactory final : public COleObjectFactory {
   public:
    CTillplugCtrlFactory();
    BOOL UpdateRegistry(BOOL bRegister) override;
  };
  static CTillplugCtrlFactory factory;

  // The control's version as it is stored: major in the high half.
  static constexpr DWORD kVersion = 0x00010000;

  // The factory's creator.
  static HRESULT Create(REFIID riid, void** ppv);

  void Open(const char* ip_address, LONG port);
  LONG Send(const char* str);
  LONG Close();
  using COleControl::Close;  // IOleObject::Close(DWORD)
  void AboutBox();

 protected:
  void OnDraw(CDC* pdc, const RECT& rcBounds, const RECT& rcInvalid) override;
  void DoPropExchange(CPropExchange* pPX) override;
  void OnResetState() override;

 private:
  CTillplugCtrl();
  ~CTillplugCtrl() override;

  std::shared_ptr<CTcpClient> m_client;  // null while closed
  std::mutex m_lock;                     // guards m_client
};

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_CTILLPLUGCTRL_H_
