// The exports of libtillplug.so: the four self-registration entry points
// of a control module, and the module's type library table.
#include "platform/control/COleObjectFactory.h"
#include "platform/control/ControlRegistration.h"
#include "platform/control/OleCtl.h"
#include "platform/com/TypeLib.h"
#include "platform/registry/RegistryOperation.h"
#include "tcpclient/tillplug/Tillplug.h"

namespace {

constexpr LCID kTypeLibLocale = 0x0409;

// The type library TILLPLUGLib 1.0. The members of the dispatch
// interfaces are served by the control's own IDispatch.
constexpr ParamDesc kOpenParams[] = {{"ip_address", VT_BSTR}, {"port", VT_I4}};
constexpr ParamDesc kSendParams[] = {{"str", VT_BSTR}};
constexpr MethodDesc kTillplugMethods[] = {
    {"Open", DISPID_TILLPLUG_OPEN, nullptr, kOpenParams, 2, nullptr},
    {"Send", DISPID_TILLPLUG_SEND, nullptr, kSendParams, 1, nullptr},
    {"Close", DISPID_TILLPLUG_CLOSE, nullptr, nullptr, 0, nullptr},
    {"AboutBox", DISPID_ABOUTBOX, nullptr, nullptr, 0, nullptr},
};
const TypeDesc kTypes[] = {
    {DIID__DTillplug, TKIND_DISPATCH, "_DTillplug", "Dispatch interface for Tillplug Control",
     TYPEFLAG_FHIDDEN, kTillplugMethods, 4, nullptr, nullptr},
    {DIID__DTillplugEvents, TKIND_DISPATCH, "_DTillplugEvents",
     "Event interface for Tillplug Control", 0, nullptr, 0, nullptr, nullptr},
    {CLSID_Tillplug, TKIND_COCLASS, "Tillplug", "Tillplug Control",
     TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, nullptr, 0, &DIID__DTillplug,
     &DIID__DTillplugEvents},
};
const TypeLibDesc kTypeLib = {LIBID_TILLPLUGLib, "TILLPLUGLib", 1, 0, kTypeLibLocale,
                              "Tillplug ActiveX Control module", kTypes, 3,
                              LIBFLAG_FCONTROL, "Tillplug.hlp"};

bool UnregisterTypeLib() {
  return AfxOleUnregisterTypeLib(LIBID_TILLPLUGLib, kTypeLib.majorVersion,
                                 kTypeLib.minorVersion, kTypeLibLocale);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const TypeLibDesc* TypeLibResource() {
  return &kTypeLib;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return AfxDllCanUnloadNow();
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                 REFIID riid, LPVOID* ppv) {
  return AfxDllGetClassObject(rclsid, riid, ppv);
}

// The type library first, then every class; a failure leaves nothing of
// either behind. One registry operation: a lock another program holds is
// waited for once.
__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  const platform::RegistryOperation operation;
  if (!AfxOleRegisterTypeLib(AfxGetModulePath(), LIBID_TILLPLUGLib)) return SELFREG_E_TYPELIB;
  if (!COleObjectFactory::UpdateRegistryAll(TRUE)) {
    COleObjectFactory::UpdateRegistryAll(FALSE);
    UnregisterTypeLib();
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

// The classes go even when the type library was not registered, so that a
// half-removed registration can still be cleaned up. One registry
// operation, as the registration.
__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  const platform::RegistryOperation operation;
  const bool typelib = UnregisterTypeLib();
  const bool classes = COleObjectFactory::UpdateRegistryAll(FALSE);
  if (!typelib) return SELFREG_E_TYPELIB;
  return classes ? S_OK : SELFREG_E_CLASS;
}

}  // extern "C"
