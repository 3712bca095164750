#include "tcpclient/tillwire/TillwireFixture.h"

#include <dlfcn.h>

#include "platform/Registry.h"
#include "tcpclient/TestSupport.h"

namespace {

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
  RegCloseKey(key);
  for (const std::string& subkey : subkeys) {
    Dump(root, path.empty() ? subkey : path + "\\" + subkey, out);
  }
}

}  // namespace

void TillwireFixture::SetUp() {
  library_ = dlopen(TILLWIRE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library_, nullptr) << dlerror();
  get_class_object_ =
      reinterpret_cast<DllGetClassObjectFunction>(dlsym(library_, "DllGetClassObject"));
  can_unload_now_ = reinterpret_cast<DllExportFunction>(dlsym(library_, "DllCanUnloadNow"));
  register_server_ = reinterpret_cast<DllExportFunction>(dlsym(library_, "DllRegisterServer"));
  unregister_server_ =
      reinterpret_cast<DllExportFunction>(dlsym(library_, "DllUnregisterServer"));
  ASSERT_TRUE(get_class_object_ && can_unload_now_ && register_server_ && unregister_server_);
}

void TillwireFixture::TearDown() {
  if (library_ != nullptr) dlclose(library_);
}

INet* TillwireFixture::CreateNet() {
  IClassFactory* factory = nullptr;
  EXPECT_EQ(get_class_object_(CLSID_Net, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory)),
            S_OK);
  if (factory == nullptr) return nullptr;
  INet* net = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_INet, reinterpret_cast<void**>(&net)), S_OK);
  factory->Release();
  return net;
}

std::set<std::string> TillwireFixture::DumpClassesRoot() {
  std::set<std::string> out;
  Dump(HKEY_CLASSES_ROOT, "", &out);
  return out;
}

HRESULT TillwireFixture::CallByName(IDispatch* object, const char16_t* name,
                                    std::vector<VARIANT> args, UINT* arg_err) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(hr)) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                        nullptr, nullptr, arg_err);
  }
  for (VARIANT& arg : args) VariantClear(&arg);
  return hr;
}

VARIANT TillwireFixture::Text(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

VARIANT TillwireFixture::Number(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

bool TillwireFixture::WaitUntilSending(INet* net, LoopbackPeer& peer) {
  if (!peer.Accept(5000)) return false;
  BSTR probe = SysAllocString(u"w;");
  const bool arrived = testsupport::WaitUntil(
      [&] {
        net->Send(probe);
        return !peer.ReadUntilQuiet(20).empty();
      },
      5000);
  SysFreeString(probe);
  peer.ReadUntilQuiet(300);
  return arrived;
}
