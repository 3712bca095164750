/*
 * Serves ITypeLib and ITypeInfo over static TypeLibDesc tables, taken either from a shared library
 * through its resource symbol or from a description already in memory, and registers and
 * unregisters libraries under HKEY_CLASSES_ROOT. CTypeLib closes its library on its last Release,
 * and each CTypeInfo holds a reference on its CTypeLib, so the tables stay mapped while any type
 * info lives. Invoke converts arguments to the declared parameter types and calls the method's
 * call function, or hands dispatch interfaces to the object's own IDispatch. UnRegisterTypeLib
 * loads the library again from its registered path to learn which Interface keys to remove.
 */
#include "platform/com/TypeLib.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/com/RegistryScript.h"

namespace {

// The marshallers that serve automation-compatible interfaces and
// dispatch interfaces.
constexpr char kAutomationProxyStub[] = "{00020424-0000-0000-C000-000000000046}";
constexpr char kDispatchProxyStub[] = "{00020420-0000-0000-C000-000000000046}";

using platform::OleNameEquals;

// A null text yields a null BSTR, which every BSTR function treats as empty; a null out pointer
// means the caller does not want the text.
void SetText(BSTR* out, const char* text) {
  if (out != nullptr) *out = text != nullptr ? platform::AnsiToBstr(text) : nullptr;
}

std::string VersionText(WORD major, WORD minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

std::string LcidText(LCID lcid) {
  char text[16];
  // Lowercase hex without leading zeros: 0 gives "0" and 0x1A gives "1a", the form both
  // registering and lookup build key names from.
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(lcid));
  return text;
}

std::string TypeLibKey(REFGUID libid, WORD major, WORD minor) {
  // The version is decimal major.minor, so 2.10 gives "...\2.10".
  return "TypeLib\\" + platform::GuidToString(libid) + "\\" + VersionText(major, minor);
}

// Shared reference counting of the two implementations.
template <typename Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;

  // Only IUnknown and the one interface the class implements are answered; any other id fails with
  // *ppv set to null.
  HRESULT Answer(REFIID riid, REFIID own, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class CTypeLib final : public RefCounted<ITypeLib> {
 public:
  // library: the dlopen() handle that keeps desc alive (null: not owned).
  CTypeLib(const TypeLibDesc* desc, void* library) : desc_(desc), library_(library) {}

  const TypeLibDesc& desc() const { return *desc_; }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, IID_ITypeLib, ppv);
  }
  UINT GetTypeInfoCount() override { return static_cast<UINT>(desc_->typeCount); }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override;
  HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) override {
    if (ppTLibAttr == nullptr) return E_INVALIDARG;
    *ppTLibAttr = new TLIBATTR{desc_->libid, desc_->lcid, SYS_WIN32,
                               desc_->majorVersion, desc_->minorVersion, desc_->libFlags};
    return S_OK;
  }
  HRESULT GetDocumentation(int index, BSTR* name, BSTR* doc, DWORD* context,
                           BSTR* file) override {
    // Any negative index, -1 included, describes the library itself; an index of typeCount or more
    // fails.
    if (index >= desc_->typeCount) return TYPE_E_ELEMENTNOTFOUND;
    const bool self = index < 0;
    SetText(name, self ? desc_->name : desc_->types[index].name);
    SetText(doc, self ? desc_->helpString : desc_->types[index].helpString);
    if (context != nullptr) *context = 0;
    SetText(file, desc_->helpFile);
    return S_OK;
  }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

 private:
  // desc_ points into this library's memory, which is why every CTypeInfo keeps a reference on its
  // CTypeLib.
  ~CTypeLib() override {
    if (library_ != nullptr) dlclose(library_);
  }

  const TypeLibDesc* desc_;
  void* library_;
};

class CTypeInfo final : public RefCounted<ITypeInfo> {
 public:
  CTypeInfo(CTypeLib* lib, const TypeDesc* type) : lib_(lib), type_(type) {
    // The reference keeps the library and its tables loaded until this type info is destroyed.
    lib_->AddRef();
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return Answer(riid, IID_ITypeInfo, ppv);
  }
  HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override {
    if (ppTypeAttr == nullptr) return E_INVALIDARG;
    *ppTypeAttr = new TYPEATTR{type_->guid, lib_->desc().lcid, type_->kind,
                               static_cast<WORD>(type_->methodCount), type_->flags,
                               lib_->desc().majorVersion, lib_->desc().minorVersion};
    return S_OK;
  }
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
  HRESULT Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* excep, UINT* arg_err) override;
  HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* context,
                           BSTR* file) override {
    const MethodDesc* method = nullptr;
    // memid -1 describes the type itself; any other id not in the table fails.
    if (memid != -1 && (method = Find(memid)) == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    SetText(name, method != nullptr ? method->name : type_->name);
    SetText(doc, method != nullptr ? method->helpString : type_->helpString);
    if (context != nullptr) *context = 0;
    SetText(file, lib_->desc().helpFile);
    return S_OK;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

 private:
  ~CTypeInfo() override { lib_->Release(); }

  // A linear search by dispid; the first method with that id wins.
  const MethodDesc* Find(MEMBERID memid) const {
    for (int i = 0; i < type_->methodCount; ++i) {
      if (type_->methods[i].dispid == memid) return &type_->methods[i];
    }
    return nullptr;
  }

  CTypeLib* lib_;
  const TypeDesc* type_;
};

HRESULT CTypeLib::GetTypeInfo(UINT index, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_INVALIDARG;
  *ppTInfo = nullptr;
  // The index is compared unsigned, so only 0 up to count - 1 succeed.
  if (index >= GetTypeInfoCount()) return TYPE_E_ELEMENTNOTFOUND;
  *ppTInfo = new CTypeInfo(this, &desc_->types[index]);
  return S_OK;
}

HRESULT CTypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) {
  if (ppTinfo == nullptr) return E_INVALIDARG;
  *ppTinfo = nullptr;
  for (int i = 0; i < desc_->typeCount; ++i) {
    if (desc_->types[i].guid == guid) return GetTypeInfo(static_cast<UINT>(i), ppTinfo);
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT CTypeInfo::GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  const MethodDesc* method = nullptr;
  // Only names[0] names the member; the search stops at the first match without case.
  for (int i = 0; i < type_->methodCount && method == nullptr; ++i) {
    if (OleNameEquals(names[0], type_->methods[i].name)) method = &type_->methods[i];
  }
  // Every id starts as DISPID_UNKNOWN, so names that match nothing stay unknown even when the call
  // fails.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (method == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = method->dispid;
  HRESULT hr = S_OK;
  for (UINT i = 1; i < count; ++i) {  // parameter names: their positions
    for (int p = 0; p < method->paramCount; ++p) {
      // A parameter's id is its zero-based position in the declared list; if two parameters match,
      // the later one wins.
      if (OleNameEquals(names[i], method->params[p].name)) ids[i] = p;
    }
    // An unknown parameter name makes the result DISP_E_UNKNOWNNAME, but the member id and the
    // other ids are still filled.
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT CTypeInfo::Invoke(void* instance, MEMBERID memid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excep, UINT* arg_err) {
  if (instance == nullptr) return E_INVALIDARG;
  const MethodDesc* method = Find(memid);
  // Only calls with DISPATCH_METHOD set are served; a property get alone is reported as not found.
  if (method == nullptr || (flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  const UINT given = params != nullptr ? params->cArgs : 0;
  // The object's own Invoke gets IID_NULL and the library's locale, and its result passes back
  // unchanged.
  if (method->call == nullptr) {  // a dispatch interface: the object's own dispatch
    return static_cast<IDispatch*>(instance)->Invoke(memid, IID_NULL, lib_->desc().lcid, flags,
                                                     params, result, excep, arg_err);
  }
  if (params != nullptr && params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
  // The count must match exactly, so there are no optional or defaulted parameters.
  if (given != static_cast<UINT>(method->paramCount)) return DISP_E_BADPARAMCOUNT;

  std::vector<VARIANT> args(given);
  HRESULT hr = S_OK;
  for (UINT i = 0; i < given && SUCCEEDED(hr); ++i) {
    VariantInit(&args[i]);
    // With 3 arguments, args[0] comes from rgvarg[2] and args[2] from rgvarg[0].
    const UINT position = given - 1 - i;  // rgvarg holds the last one first
    // Conversion follows VT_BYREF, so arguments a script passes by reference are accepted.
    hr = VariantChangeType(&args[i], &params->rgvarg[position], 0, method->params[i].type);
    // arg_err receives the index into rgvarg, not the parameter number.
    if (FAILED(hr) && arg_err != nullptr) *arg_err = position;
  }
  if (SUCCEEDED(hr)) hr = method->call(instance, args.data());
  // The converted arguments are cleared whatever the outcome, since converting to BSTR allocates
  // strings they own.
  for (VARIANT& arg : args) VariantClear(&arg);
  // The call function gets only the object and the arguments, so the result is only set to
  // VT_EMPTY.
  if (result != nullptr) VariantInit(result);
  // Conversion errors come back as they are, with arg_err set; any other failure is reported as
  // DISP_E_EXCEPTION carrying the failure in scode, when excep is given.
  if (FAILED(hr) && excep != nullptr && hr != DISP_E_TYPEMISMATCH &&
      hr != DISP_E_OVERFLOW) {
    std::memset(excep, 0, sizeof *excep);
    excep->scode = hr;
    return DISP_E_EXCEPTION;
  }
  return hr;
}

// The path of lib's library in the registry, trying the locale, its
// language, neutral and then any registered locale.
bool FindRegisteredPath(const std::string& version_key, LCID lcid, std::string* path) {
  // The locale, then lcid & 0x3FF, then 0, in the order the comment above gives; when lcid is
  // already 0 the same key is tried again.
  std::vector<LCID> tries = {lcid, lcid & 0x3FF, 0};
  for (LCID each : tries) {
    if (platform::ReadRegistryText(HKEY_CLASSES_ROOT,
                                   version_key + "\\" + LcidText(each) + "\\win32",
                                   nullptr, path)) {
      return true;
    }
  }
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, version_key.c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  bool found = false;
  char name[256];
  // Every subkey of the version key is tried in enumeration order; FLAGS and HELPDIR have no win32
  // subkey, so their reads simply fail and the search goes on.
  for (DWORD i = 0; !found; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    found = platform::ReadRegistryText(HKEY_CLASSES_ROOT,
                                       version_key + "\\" + name + "\\win32", nullptr, path);
  }
  RegCloseKey(key);
  return found;
}

// LoadTypeLib for a path already in the ANSI code page.
HRESULT LoadTypeLibFile(const std::string& path, ITypeLib** pptlib) {
  *pptlib = nullptr;
  void* library = platform::LoadLibraryFile(path);
  if (library == nullptr) return TYPE_E_CANTLOADLIBRARY;
  auto resource = reinterpret_cast<TypeLibResourceFunction>(
      dlsym(library, kTypeLibResourceSymbol));
  const TypeLibDesc* desc = resource != nullptr ? resource() : nullptr;
  // With no description the library is closed again, so no handle stays open.
  if (desc == nullptr) {
    dlclose(library);
    return TYPE_E_CANTLOADLIBRARY;
  }
  *pptlib = new CTypeLib(desc, library);
  return S_OK;
}

}  // namespace

HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
  if (szFile == nullptr || pptlib == nullptr) return E_INVALIDARG;
  // The path is converted to the ANSI code page before it is loaded.
  return LoadTypeLibFile(platform::OleStrToAnsi(szFile), pptlib);
}

HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  if (ptlib == nullptr || szFullPath == nullptr) return E_INVALIDARG;
  TLIBATTR* attr = nullptr;
  HRESULT hr = ptlib->GetLibAttr(&attr);
  if (FAILED(hr)) return hr;
  const GUID libid = attr->guid;
  const std::string key = TypeLibKey(libid, attr->wMajorVerNum, attr->wMinorVerNum);
  const std::string version = VersionText(attr->wMajorVerNum, attr->wMinorVerNum);
  const std::string lcid = LcidText(attr->lcid);
  const std::string flags = std::to_string(attr->wLibFlags);
  // The attributes are copied into strings first, so attr is released at once and needs no release
  // on the paths below.
  ptlib->ReleaseTLibAttr(attr);

  BSTR doc = nullptr;
  // The library's help string becomes the version key's default value; a failure leaves doc null,
  // which gives "".
  ptlib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr);
  const std::string path = platform::OleStrToAnsi(szFullPath);
  std::string help_dir = szHelpDir != nullptr ? platform::OleStrToAnsi(szHelpDir) : "";
  // Without a help directory, the path's directory with its slash is used; a path without a slash
  // gives "", since npos + 1 wraps to 0.
  if (szHelpDir == nullptr) help_dir = path.substr(0, path.find_last_of('/') + 1);

  using platform::SetRegistryText;
  LONG result = SetRegistryText(HKEY_CLASSES_ROOT, key, nullptr, platform::BstrToAnsi(doc));
  SysFreeString(doc);
  if (result == ERROR_SUCCESS) result = SetRegistryText(HKEY_CLASSES_ROOT, key + "\\FLAGS", nullptr, flags);
  if (result == ERROR_SUCCESS) result = SetRegistryText(HKEY_CLASSES_ROOT, key + "\\HELPDIR", nullptr, help_dir);
  if (result == ERROR_SUCCESS) {
    result = SetRegistryText(HKEY_CLASSES_ROOT, key + "\\" + lcid + "\\win32", nullptr, path);
  }
  // The loop stops after the first failed write; a type whose info cannot be obtained is skipped.
  for (UINT i = 0; i < ptlib->GetTypeInfoCount() && result == ERROR_SUCCESS; ++i) {
    ITypeInfo* info = nullptr;
    if (FAILED(ptlib->GetTypeInfo(i, &info))) continue;
    TYPEATTR* type = nullptr;
    BSTR name = nullptr;
    // Only dispatch interfaces, and interfaces flagged dual or OLE automation, get Interface keys.
    if (SUCCEEDED(info->GetTypeAttr(&type)) &&
        (type->typekind == TKIND_DISPATCH ||
         (type->typekind == TKIND_INTERFACE &&
          (type->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION)) != 0))) {
      const bool dual = (type->wTypeFlags & TYPEFLAG_FDUAL) != 0;
      const char* marshaller =
          type->typekind == TKIND_DISPATCH && !dual ? kDispatchProxyStub : kAutomationProxyStub;
      info->GetDocumentation(-1, &name, nullptr, nullptr, nullptr);
      const std::string iface = "Interface\\" + platform::GuidToString(type->guid);
      result = SetRegistryText(HKEY_CLASSES_ROOT, iface, nullptr, platform::BstrToAnsi(name));
      if (result == ERROR_SUCCESS) result = SetRegistryText(HKEY_CLASSES_ROOT, iface + "\\ProxyStubClsid", nullptr, marshaller);
      if (result == ERROR_SUCCESS) result = SetRegistryText(HKEY_CLASSES_ROOT, iface + "\\ProxyStubClsid32", nullptr, marshaller);
      if (result == ERROR_SUCCESS) result = SetRegistryText(HKEY_CLASSES_ROOT, iface + "\\TypeLib", nullptr, platform::GuidToString(libid));
      if (result == ERROR_SUCCESS) result = SetRegistryText(HKEY_CLASSES_ROOT, iface + "\\TypeLib", "Version", version);
    }
    SysFreeString(name);
    if (type != nullptr) info->ReleaseTypeAttr(type);
    info->Release();
  }
  // Any registry failure becomes TYPE_E_REGISTRYACCESS, and keys written before it stay.
  return result == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                          SYSKIND) {
  const std::string lib_key = "TypeLib\\" + platform::GuidToString(libID);
  const std::string key = TypeLibKey(libID, wVerMajor, wVerMinor);
  const std::string lcid_key = key + "\\" + LcidText(lcid);
  std::string path;
  // Only the path registered for this exact locale is accepted; there is no fallback as in
  // LoadRegTypeLib.
  if (!platform::ReadRegistryText(HKEY_CLASSES_ROOT, lcid_key + "\\win32", nullptr, &path)) {
    return TYPE_E_REGISTRYACCESS;
  }
  // The interfaces this library registered, found in the library itself.
  ITypeLib* lib = nullptr;
  // If the library cannot be loaded, its Interface keys stay and only the TypeLib keys are
  // removed.
  if (SUCCEEDED(LoadTypeLibFile(path, &lib))) {
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
      ITypeInfo* info = nullptr;
      if (FAILED(lib->GetTypeInfo(i, &info))) continue;
      TYPEATTR* type = nullptr;
      if (SUCCEEDED(info->GetTypeAttr(&type))) {
        const std::string iface = "Interface\\" + platform::GuidToString(type->guid);
        std::string owner;
        // An Interface key is deleted only while its TypeLib default names this library, so one
        // registered again by another library is kept.
        if (platform::ReadRegistryText(HKEY_CLASSES_ROOT, iface + "\\TypeLib", nullptr, &owner) &&
            owner == platform::GuidToString(libID)) {
          RegDeleteTreeA(HKEY_CLASSES_ROOT, iface.c_str());
        }
        info->ReleaseTypeAttr(type);
      }
      info->Release();
    }
    lib->Release();
  }

  LONG result = RegDeleteTreeA(HKEY_CLASSES_ROOT, lcid_key.c_str());
  // The version key goes when no other locale is left in it.
  HKEY version = nullptr;
  bool other_locale = false;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &version) == ERROR_SUCCESS) {
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumKeyExA(version, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      // Any subkey other than FLAGS and HELPDIR, compared without case, counts as another locale.
      if (strcasecmp(name, "FLAGS") != 0 && strcasecmp(name, "HELPDIR") != 0) other_locale = true;
    }
    RegCloseKey(version);
  }
  // The version key goes only when the locale key was deleted and no other locale remains.
  if (!other_locale && result == ERROR_SUCCESS) result = RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
  // The libid key goes only once it has no versions left; the result of that deletion is not
  // reported.
  if (!platform::HasRegistrySubkeys(HKEY_CLASSES_ROOT, lib_key)) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, lib_key.c_str());
  }
  return result == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                       ITypeLib** pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  std::string path;
  // The lookup falls back through the locale's language, neutral and then any registered locale.
  if (!FindRegisteredPath(TypeLibKey(rguid, wVerMajor, wVerMinor), lcid, &path)) {
    return TYPE_E_LIBNOTREGISTERED;
  }
  return LoadTypeLibFile(path, pptlib);
}

namespace platform {

HRESULT CreateTypeLib(const TypeLibDesc* desc, ITypeLib** pptlib) {
  if (desc == nullptr || pptlib == nullptr) return E_INVALIDARG;
  *pptlib = new CTypeLib(desc, nullptr);
  return S_OK;
}

}  // namespace platform
