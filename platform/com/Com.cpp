/*
 * Implements the COM calls declared in Com.h on top of the registry and dlopen. CoGetClassObject
 * reads CLSID\{clsid}\InprocServer32 under HKEY_CLASSES_ROOT, loads that library through
 * LoadLibraryFile and calls its DllGetClassObject export; CoCreateInstance asks that export for an
 * IClassFactory and makes one object with it. GuidToString builds the key names and GuidFromString
 * reads CLSIDs back, so both must agree on the braced text form. Task memory is plain malloc and
 * free, and start-up and shut-down do nothing.
 */
#include "platform/com/Com.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file/RegularFile.h"
#include "platform/com/OleAuto.h"
#include "platform/registry/Registry.h"
#include "platform/com/RegistryScript.h"

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                               {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000,
                           {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000,
                           {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000,
                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The four fields fill the 16 bytes with no padding, so comparing bytes compares every field.
bool operator==(const GUID& a, const GUID& b) {
  return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

namespace {

// Reads the key's default value, asked for by a null value name.
bool ReadClassesRootText(const std::string& path, std::string* text) {
  return platform::ReadRegistryText(HKEY_CLASSES_ROOT, path, nullptr, text);
}

}  // namespace

// A zero-byte request still gets a one-byte block, so a null result always means the allocation
// failed.
LPVOID CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb == 0 ? 1 : cb); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }

HRESULT CoInitialize(LPVOID) { return S_OK; }

void CoUninitialize() {}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid,
                         LPVOID* ppv) {
  // *ppv is cleared before any check, so every failure found here leaves the caller holding null.
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // Only in-process servers exist: a context without bit 0x1 is reported as unregistered, while
  // CLSCTX_ALL (0x17 & 0x1 = 1) passes.
  if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  std::string path;
  // The key reads like CLSID\{11111111-2222-3333-4444-555555555555}\InprocServer32; an empty path
  // counts as unregistered and never reaches the loader.
  if (!ReadClassesRootText("CLSID\\" + platform::GuidToString(rclsid) + "\\InprocServer32",
                           &path) ||
      path.empty()) {
    return REGDB_E_CLASSNOTREG;
  }
  // Loaded libraries stay loaded: objects and factories may still point
  // into them, and a host never knows when the last one is gone.
  void* library = platform::LoadLibraryFile(path);
  if (library == nullptr) return CO_E_DLLNOTFOUND;
  // A library lacking the export gives CO_E_ERRORINDLL, and its handle stays open like every
  // other.
  auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  if (get == nullptr) return CO_E_ERRORINDLL;
  // The component fills *ppv, and its HRESULT is passed through unchanged.
  return get(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                         REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  // The factory interface is always asked for here; the caller's riid goes only to CreateInstance.
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  // The factory reference from CoGetClassObject is dropped whether or not CreateInstance
  // succeeded.
  factory->Release();
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  if (lpszProgID == nullptr || lpclsid == nullptr) return E_INVALIDARG;
  const std::string prog_id = platform::OleStrToAnsi(lpszProgID);
  std::string text;
  // An empty ProgID is refused before any registry read; otherwise the key is "<ProgID>\CLSID".
  if (prog_id.empty() || !ReadClassesRootText(prog_id + "\\CLSID", &text)) {
    return REGDB_E_CLASSNOTREG;
  }
  // A value that exists but is not the braced form gives CO_E_CLASSSTRING, not
  // REGDB_E_CLASSNOTREG.
  return platform::GuidFromString(text, lpclsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
  if (lpsz == nullptr || pclsid == nullptr) return E_INVALIDARG;
  const bool parsed = platform::GuidFromString(platform::OleStrToAnsi(lpsz), pclsid);
  return parsed ? S_OK : CO_E_CLASSSTRING;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  const std::string text = platform::GuidToString(rguid);
  // The count includes the terminator: 38 characters + 1 = 39, so a cchMax of 38 returns 0 and
  // writes nothing.
  const int needed = static_cast<int>(text.size()) + 1;
  if (lpsz == nullptr || cchMax < needed) return 0;
  // Every character is a hex digit, dash or brace, so widening each byte to char16_t is exact.
  for (size_t i = 0; i < text.size(); ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
  lpsz[text.size()] = 0;
  return needed;
}

namespace platform {

std::string GuidToString(const GUID& guid) {
  // The output is always 38 characters and a NUL, which fits in 40.
  char text[40];
  std::snprintf(text, sizeof text,
                "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3,
                guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

bool GuidFromString(const std::string& text, GUID* guid) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, dashes fixed.
  static constexpr char kShape[] = "{........-....-....-....-............}";
  // The length must be exactly 38 (kShape without its NUL), so missing braces or trailing
  // characters fail before any scan.
  if (text.size() != sizeof kShape - 1) return false;
  std::uint8_t bytes[16];
  int nibble = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Positions other than '.' must match kShape exactly: the two braces and the four dashes.
    if (kShape[i] != '.') {
      if (c != kShape[i]) return false;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const int value = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    // The shape has 32 '.' positions, so 32 hex digits fill all 16 bytes, high nibble first: "0A"
    // gives bytes[0] = 0x0A.
    if (nibble % 2 == 0) {
      bytes[nibble / 2] = static_cast<std::uint8_t>(value << 4);
    } else {
      bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | value);
    }
    ++nibble;
  }
  // Bytes are read in text order: "0A1B2C3D" gives Data1 0x0A1B2C3D. bytes[0] is widened first so
  // that a value of 0x80 or more can be shifted by 24 without overflowing int.
  guid->Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 |
                bytes[2] << 8 | bytes[3];
  guid->Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return true;
}

// dladdr names the loaded object that holds the address; realpath resolves links and relative
// names, and the loader's name is used when it fails.
std::string ModulePathOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}

void* LoadLibraryFile(const std::string& path, std::string* reason) {
  // A path names a file to read; a FIFO or a device there would hold the
  // load. A bare name is looked up by the loader in its own folders.
  std::string refused;
  // Only names containing '/' are checked as files; the refusal text is passed on as the reason.
  if (path.find('/') != std::string::npos && !RegularFile::CheckBeforeRead(path, &refused)) {
    if (reason != nullptr) *reason = refused;
    return nullptr;
  }
  // RTLD_NOW makes a missing symbol fail here rather than at its first call; RTLD_LOCAL keeps the
  // library's symbols out of the resolution of later loads.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlerror() is read at once, since a later dl call may replace its text.
  if (library == nullptr && reason != nullptr) *reason = dlerror();
  return library;
}

}  // namespace platform
