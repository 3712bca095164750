// ControlSite is the container side of one embedded control, as the
// Tillplug host uses it: it creates the control by its ProgID, calls its
// methods by name through IDispatch::Invoke, draws it as at design time,
// and saves and loads it. No Qt: the window around it lends a device
// context for drawing.
//
// Saved data is the control's class id (16 bytes) followed by the
// control's own stream, as containers write an embedded object. Loading
// data of another class fails with CLASS_E_CLASSNOTAVAILABLE, data too
// short for a class id with STG_E_READFAULT, and otherwise with what the
// control's Load says; the control stays usable either way. A control's
// saved form is a few dozen bytes: a file of more than kMaxSavedBytes is
// not one, and is refused before it is read.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_CONTROLSITE_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_CONTROLSITE_H_

#include <cstddef>
#include <string>

#include "platform/control/OleCtl.h"

class ControlSite {
 public:
  // The largest saved form a site loads.
  static constexpr size_t kMaxSavedBytes = 1 << 20;

  ControlSite() = default;
  ~ControlSite();

  ControlSite(const ControlSite&) = delete;
  ControlSite& operator=(const ControlSite&) = delete;

  // Creates a new control of the class registered for progId and
  // initialises it (InitNew); any control held before is released first.
  HRESULT Create(const char* progId);
  // Embeds a control the caller already holds, as Create embeds a new one:
  // takes its interfaces (adding its own references), asks it for its class
  // id and initialises it. Any control held before is released first.
  HRESULT Attach(IDispatch* control);
  bool HasControl() const { return m_dispatch != nullptr; }

  // The control's methods, through GetIDsOfNames and Invoke. Texts are in
  // the ANSI code page (1251).
  HRESULT Open(const std::string& host, LONG port);
  // *result (where given) is what Send returned.
  HRESULT Send(const std::string& text, LONG* result = nullptr);
  HRESULT Close();
  HRESULT AboutBox();

  // Draws the control into bounds of the device context.
  HRESULT Draw(HDC hdc, const RECT& bounds);
  // The control's extent in pixels at 96 dots per inch.
  SIZE ExtentPixels() const;

  HRESULT Save(std::string* data);
  HRESULT Load(const std::string& data);

 private:
  // result, where given, receives the method's result.
  HRESULT Call(const char16_t* name, VARIANT* args, UINT count, VARIANT* result = nullptr);
  void Release();

  CLSID m_clsid{};
  IDispatch* m_dispatch = nullptr;
  IViewObject* m_view = nullptr;
  IPersistStreamInit* m_persist = nullptr;
  IOleObject* m_object = nullptr;
};

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_CONTROLSITE_H_
