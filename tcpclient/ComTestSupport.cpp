/*
 * Helpers for the COM component tests. They open a component library with dlopen and look up its
 * four exports, flatten HKEY_CLASSES_ROOT into a sorted set of "K"/"V" lines so a test can compare
 * the registry before and after, write unrelated keys there, call IDispatch methods by name with
 * VARIANT arguments, and resolve canonical paths. Dump walks the registry depth-first and keeps
 * one open key per call.
 */
#include "tcpclient/ComTestSupport.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>

#include "platform/registry/Registry.h"
#include "platform/com/RegistryScript.h"

namespace comtest {

namespace {

// An empty path opens the root itself, which gets no "K" line. Each value becomes one "V" line,
// and subkey names are gathered first so that the key can be closed before recursing. Enumeration
// ends at the first index that does not return ERROR_SUCCESS.
void Dump(HKEY root, const std::string& path, std::set<std::string>* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  if (!path.empty()) out->insert("K " + path);
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD name_size = sizeof name;
    char data[4096];
    DWORD data_size = sizeof data;
    DWORD type = REG_NONE;
    if (RegEnumValueA(key, i, name, &name_size, nullptr, &type,
                      reinterpret_cast<BYTE*>(data), &data_size) != ERROR_SUCCESS) {
      break;
    }
    std::string text(data, data_size);
    // String data counts its terminating NUL in data_size: "abc\0" has size 4 and becomes "abc",
    // so lines end with visible text.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    out->insert("V " + path + "\\" + name + "=" + text);
  }
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    char name[512];
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    subkeys.emplace_back(name, size);
  }
  // Closed before the recursion, so open handles do not pile up along the depth of the tree.
  RegCloseKey(key);
  for (const std::string& subkey : subkeys) {
    // At the root the child path is the bare name ("CLSID"), and below it the parent is joined
    // with a backslash ("CLSID\{...}").
    Dump(root, path.empty() ? subkey : path + "\\" + subkey, out);
  }
}

}  // namespace

void* LoadModule(const char* path, ModuleExports* exports, std::string* error) {
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror's text
  // instead of at a later call.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    *error = dlerror();
    return nullptr;
  }
  // dlsym gives null for an export that is absent, so callers must check each pointer before
  // calling it.
  exports->get_class_object =
      reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  exports->can_unload_now = reinterpret_cast<DllExportFunction>(dlsym(library, "DllCanUnloadNow"));
  exports->register_server =
      reinterpret_cast<DllExportFunction>(dlsym(library, "DllRegisterServer"));
  exports->unregister_server =
      reinterpret_cast<DllExportFunction>(dlsym(library, "DllUnregisterServer"));
  return library;
}

std::set<std::string> DumpClassesRoot() {
  std::set<std::string> out;
  Dump(HKEY_CLASSES_ROOT, "", &out);
  return out;
}

bool RegisterNeighbours() {
  using platform::SetRegistryText;
  // Each row is a key path below HKEY_CLASSES_ROOT and the text written there.
  const char* const kKeys[][2] = {
      {"Other.Thing\\CLSID", "{11111111-2222-3333-4444-555555555555}"},
      {"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "/usr/lib/libother.so"},
      {"TypeLib\\{11111111-2222-3333-4444-666666666666}\\2.1\\0\\win32", "/usr/lib/libother.so"},
      {"Interface\\{11111111-2222-3333-4444-777777777777}", "IOther"},
  };
  for (const auto& key : kKeys) {
    // Stops at the first failure; keys written before it stay in place.
    if (SetRegistryText(HKEY_CLASSES_ROOT, key[0], nullptr, key[1]) != ERROR_SUCCESS) return false;
  }
  return true;
}

HRESULT CallByName(IDispatch* object, const char16_t* name, std::vector<VARIANT> args,
                   UINT* arg_err, VARIANT* result) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(hr)) {
    // IDispatch::Invoke takes positional arguments last to first, so {a, b} is passed as {b, a}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                        nullptr, arg_err);
  }
  // Runs even when GetIDsOfNames fails, so BSTRs made by Text are freed on every path; `reversed`
  // holds shallow copies and is not cleared, so nothing is freed twice.
  for (VARIANT& arg : args) VariantClear(&arg);
  return hr;
}

VARIANT Text(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  // The VARIANT owns this BSTR, and CallByName's VariantClear frees it.
  v.bstrVal = SysAllocString(text);
  return v;
}

VARIANT Number(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  // When realpath fails, for example for a file that does not exist, the path comes back
  // unchanged.
  return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

}  // namespace comtest
