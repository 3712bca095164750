// The exports of libtillwire.so: the four self-registration entry points
// of an in-process COM server, and the library's type library table.
#include <string>
#include <vector>

#include "platform/com/RegistryScript.h"
#include "platform/com/TypeLib.h"
#include "platform/registry/RegistryOperation.h"
#include "tcpclient/tillwire/CNetFactory.h"
#include "tcpclient/tillwire/CTillwireApp.h"
#include "tcpclient/tillwire/INet.h"

namespace {

constexpr char kClassName[] = "Net Class";
constexpr char kProgId[] = "Tillwire.Net.1";
constexpr char kIndependentProgId[] = "Tillwire.Net";
// The locale the type library declares and the one UnRegisterTypeLib removes it under, so the two
// must stay equal.
constexpr LCID kTypeLibLocale = 0x0409;

// The one class factory; DllGetClassObject hands out interfaces of this static object for
// CLSID_Net.
CNetFactory theFactory;

// The type library TILLWIRELib 1.0.
HRESULT CallOpen(void* instance, VARIANT* args) {
  // Thunk for Open: args[0] is read as ip_address and args[1] as port, in the order and types of
  // kOpenParams.
  return static_cast<INet*>(instance)->Open(args[0].bstrVal, args[1].ulVal);
}
HRESULT CallSend(void* instance, VARIANT* args) {
  return static_cast<INet*>(instance)->Send(args[0].bstrVal);
}
HRESULT CallClose(void* instance, VARIANT*) { return static_cast<INet*>(instance)->Close(); }

constexpr ParamDesc kOpenParams[] = {{"ip_address", VT_BSTR}, {"port", VT_UI4}};
constexpr ParamDesc kSendParams[] = {{"str", VT_BSTR}};
// Each entry ties a name and DISPID from INet.h to its parameter array, that array's length and
// its thunk; each count must match its array.
constexpr MethodDesc kNetMethods[] = {
    {"Open", DISPID_INET_OPEN, "method Open", kOpenParams, 2, &CallOpen},
    {"Send", DISPID_INET_SEND, "method Send", kSendParams, 1, &CallSend},
    {"Close", DISPID_INET_CLOSE, "method Close", nullptr, 0, &CallClose},
};
// The dual INet interface with its three methods, and the creatable coclass Net, whose interface
// is INet.
const TypeDesc kTypes[] = {
    {IID_INet, TKIND_INTERFACE, "INet", "INet Interface",
     TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION, kNetMethods, 3, nullptr, nullptr},
    {CLSID_Net, TKIND_COCLASS, "Net", "Net Class", TYPEFLAG_FCANCREATE, nullptr, 0,
     &IID_INet, nullptr},
};
const TypeLibDesc kTypeLib = {LIBID_TILLWIRELib, "TILLWIRELib", 1, 0, kTypeLibLocale,
                              "Tillwire 1.0 Type Library", kTypes, 2, 0, nullptr};

// The registry script of Net, run against HKEY_CLASSES_ROOT.
std::vector<platform::RegistryScriptKey> NetScript(const std::string& module_path) {
  using Key = platform::RegistryScriptKey;
  using Removal = Key::Removal;
  const std::string clsid = platform::GuidToString(CLSID_Net);
  // The CLSID key is kNoRemove, so unregistration keeps it, while the class's own key is
  // kForceRemove, so registering replaces it whole and drops stale subkeys.
  return {
      {.name = kProgId, .value = kClassName,
       .subkeys = {{.name = "CLSID", .value = clsid}}},
      {.name = kIndependentProgId, .value = kClassName,
       .subkeys = {{.name = "CLSID", .value = clsid}, {.name = "CurVer", .value = kProgId}}},
      {.name = "CLSID", .removal = Removal::kNoRemove,
       .subkeys = {{.name = clsid, .value = kClassName, .removal = Removal::kForceRemove,
                    .subkeys = {
                        {.name = "ProgID", .value = kProgId},
                        {.name = "VersionIndependentProgID", .value = kIndependentProgId},
                        {.name = "Programmable", .removal = Removal::kForceRemove},
                        {.name = "InprocServer32", .value = module_path,
                         .values = {{"ThreadingModel", "Apartment"}}},
                        {.name = "TypeLib", .value = platform::GuidToString(LIBID_TILLWIRELib)},
                    }}}},
  };
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) const TypeLibDesc* TypeLibResource() {
  return &kTypeLib;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  // Unloading is allowed only when no lock counted by theApp remains; any lock gives S_FALSE.
  return theApp.GetLockCount() == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid,
                                                                 REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // The out pointer is already null here, so a wrong class leaves no stale value.
  if (rclsid != CLSID_Net) return CLASS_E_CLASSNOTAVAILABLE;
  return theFactory.QueryInterface(riid, ppv);
}

// Each of the two is one registry operation: a lock another program holds
// is waited for once.
__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  // Lives until the function returns, so the script and RegisterTypeLib both fall inside it.
  const platform::RegistryOperation operation;
  const std::string& path = theApp.ModulePath();
  // Passing true adds the script's keys; on failure the type library is not attempted.
  HRESULT hr = platform::RunRegistryScript(HKEY_CLASSES_ROOT, NetScript(path), true);
  if (FAILED(hr)) return hr;
  BSTR wide_path = platform::AnsiToBstr(path);
  ITypeLib* lib = nullptr;
  // The library's own path is both the file LoadTypeLib reads and the path RegisterTypeLib
  // records.
  hr = LoadTypeLib(wide_path, &lib);
  if (SUCCEEDED(hr)) {
    hr = RegisterTypeLib(lib, wide_path, nullptr);
    lib->Release();
  }
  SysFreeString(wide_path);
  return hr;
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  const platform::RegistryOperation operation;
  const HRESULT script =
      platform::RunRegistryScript(HKEY_CLASSES_ROOT, NetScript(theApp.ModulePath()), false);
  // Runs even when the script failed, so both removals are always attempted.
  const HRESULT typelib = UnRegisterTypeLib(LIBID_TILLWIRELib, 1, 0, kTypeLibLocale, SYS_WIN32);
  // A script failure takes precedence; otherwise the type library's result is returned.
  return FAILED(script) ? script : typelib;
}

}  // extern "C"
