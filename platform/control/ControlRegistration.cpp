/*
 * Builds registry scripts for controls, property pages and unregistration and runs them against
 * HKEY_CLASSES_ROOT, where the same script either writes or removes keys. A failed registration
 * runs its script again in removal mode so partly written keys go. Type libraries are loaded from
 * the module file and registered through the OLE Automation calls.
 */
#include "platform/control/ControlRegistration.h"

#include <vector>

#include "platform/com/OleAuto.h"
#include "platform/com/RegistryScript.h"
#include "platform/com/TypeLib.h"

namespace {

using Key = platform::RegistryScriptKey;
using Removal = Key::Removal;

// The class key under CLSID (which stays when the class goes).
Key ClassesKey(REFCLSID clsid, std::string typeName, std::vector<Key> subkeys) {
  // CLSID is kNoRemove, so removing a class deletes only its own subtree; kForceRemove on the
  // class key makes registering replace any earlier key whole.
  return {.name = "CLSID",
          .removal = Removal::kNoRemove,
          .subkeys = {{.name = platform::GuidToString(clsid),
                       .value = std::move(typeName),
                       .removal = Removal::kForceRemove,
                       .subkeys = std::move(subkeys)}}};
}

Key InprocServer(const std::string& modulePath, int regFlags) {
  Key key{.name = "InprocServer32", .value = modulePath};
  // The threading model value is written only when afxRegApartmentThreading is set; other flag
  // bits have no effect here.
  if ((regFlags & afxRegApartmentThreading) != 0) key.values = {{"ThreadingModel", "Apartment"}};
  return key;
}

// Runs the script; on a failed registration removes what it wrote.
BOOL Run(const std::vector<Key>& script, bool do_register) {
  if (SUCCEEDED(platform::RunRegistryScript(HKEY_CLASSES_ROOT, script, do_register))) {
    return TRUE;
  }
  // The result of the rollback is dropped; the call reports FALSE either way.
  if (do_register) platform::RunRegistryScript(HKEY_CLASSES_ROOT, script, false);
  return FALSE;
}

}  // namespace

BOOL AfxOleRegisterControlClass(const std::string& modulePath, REFCLSID clsid,
                                const char* progId, const char* typeName, int bitmapId,
                                int regFlags, DWORD miscStatus, REFGUID tlid, WORD verMajor,
                                WORD verMinor) {
  const std::string clsidText = platform::GuidToString(clsid);
  std::vector<Key> script;
  // Without a ProgID neither the ProgID key nor the class's ProgID subkey is written.
  if (progId != nullptr) {
    script.push_back({.name = progId,
                      .value = typeName,
                      .removal = Removal::kForceRemove,
                      .subkeys = {{.name = "CLSID", .value = clsidText}}});
  }
  std::vector<Key> subkeys;
  if (progId != nullptr) subkeys.push_back({.name = "ProgID", .value = progId});
  subkeys.push_back(InprocServer(modulePath, regFlags));
  subkeys.push_back({.name = "ToolboxBitmap32",
                     .value = modulePath + ", " + std::to_string(bitmapId)});
  subkeys.push_back({.name = "MiscStatus",
                     .value = "0",
                     .subkeys = {{.name = "1", .value = std::to_string(miscStatus)}}});
  subkeys.push_back({.name = "Control"});
  subkeys.push_back({.name = "TypeLib", .value = platform::GuidToString(tlid)});
  subkeys.push_back(
      {.name = "Version", .value = std::to_string(verMajor) + "." + std::to_string(verMinor)});
  script.push_back(ClassesKey(clsid, typeName, std::move(subkeys)));
  return Run(script, true);
}

BOOL AfxOleRegisterPropertyPageClass(const std::string& modulePath, REFCLSID clsid,
                                     const char* typeName, int regFlags) {
  // A property page gets only its class key and InprocServer32, with no ProgID, bitmap, type
  // library or version.
  return Run({ClassesKey(clsid, typeName, {InprocServer(modulePath, regFlags)})}, true);
}

BOOL AfxOleUnregisterClass(REFCLSID clsid, const char* progId) {
  std::vector<Key> script;
  if (progId != nullptr) script.push_back({.name = progId, .removal = Removal::kForceRemove});
  // Removal uses only names and removal flags, so the class key carries an empty type name and no
  // subkeys; kForceRemove still deletes everything below it.
  script.push_back(ClassesKey(clsid, "", {}));
  return Run(script, false);
}

BOOL AfxOleRegisterTypeLib(const std::string& modulePath, REFGUID tlid) {
  BSTR path = platform::AnsiToBstr(modulePath);
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadTypeLib(path, &lib);
  TLIBATTR* attr = nullptr;
  if (SUCCEEDED(hr)) hr = lib->GetLibAttr(&attr);
  // A library whose id differs from tlid is refused with TYPE_E_CANTLOADLIBRARY before anything is
  // registered.
  if (SUCCEEDED(hr) && attr->guid != tlid) hr = TYPE_E_CANTLOADLIBRARY;
  if (SUCCEEDED(hr)) {
    hr = RegisterTypeLib(lib, path, nullptr);
    if (FAILED(hr)) {
      // Undoes the registration using the version and locale read from the library itself.
      UnRegisterTypeLib(tlid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, SYS_WIN32);
    }
  }
  // Cleanup runs on every path: attr and lib are released only if obtained, and the path string is
  // always freed.
  if (attr != nullptr) lib->ReleaseTLibAttr(attr);
  if (lib != nullptr) lib->Release();
  SysFreeString(path);
  return SUCCEEDED(hr);
}

BOOL AfxOleUnregisterTypeLib(REFGUID tlid, WORD verMajor, WORD verMinor, LCID lcid) {
  return SUCCEEDED(UnRegisterTypeLib(tlid, verMajor, verMinor, lcid, SYS_WIN32));
}
