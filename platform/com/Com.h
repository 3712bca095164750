// The COM stand-in: the types, interfaces and calls through which a host
// program creates and drives the in-process components, and through which a
// component registers itself.
//
// Interfaces keep the Windows method order (IUnknown's three methods first,
// then each interface's own in their published order); the vtable layout of
// these classes is the one callers and components rely on. Objects are
// released through Release(), never deleted through an interface pointer,
// so the interfaces have no virtual destructor.
//
// Classes are found through HKEY_CLASSES_ROOT (platform/registry/Registry.h):
//   ProgID\CLSID                -> the class id
//   CLSID\{clsid}\InprocServer32 -> the path of the shared library, which is
//                                   dlopen()ed and asked for DllGetClassObject
// Libraries loaded this way stay loaded for the life of the process.
//
// Text is UTF-16 (OLECHAR is char16_t). Threading is not enforced: an object
// is used from the thread that created it, as in a single-threaded
// apartment.
#ifndef POSBRIDGE_PLATFORM_COM_COM_H_
#define POSBRIDGE_PLATFORM_COM_COM_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

using HRESULT = std::int32_t;
using SCODE = HRESULT;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LCID = DWORD;
using DISPID = LONG;
using MEMBERID = DISPID;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

bool operator==(const GUID& a, const GUID& b);
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }

// HRESULT values (winerror.h).
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = static_cast<HRESULT>(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000F);
inline constexpr HRESULT TYPE_E_REGISTRYACCESS = static_cast<HRESULT>(0x8002801C);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801D);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802B);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4A);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
inline constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
  return error <= 0 ? error
                    : static_cast<HRESULT>((static_cast<std::uint32_t>(error) & 0xFFFF) |
                                           0x80070000u);
}

// Class contexts; only in-process servers exist here.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_ALL = 0x17;

// IDispatch::Invoke flags.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
inline constexpr DISPID DISPID_UNKNOWN = -1;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;
extern const IID IID_IDispatch;
extern const IID IID_ITypeInfo;
extern const IID IID_ITypeLib;

struct VARIANT;
using VARIANTARG = VARIANT;
struct DISPPARAMS;
struct EXCEPINFO;
class ITypeInfo;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                         DISPPARAMS* pDispParams, VARIANT* pVarResult,
                         EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

 protected:
  ~IDispatch() = default;
};

// The signature of a component library's DllGetClassObject export.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
// DllCanUnloadNow, DllRegisterServer, DllUnregisterServer.
using DllExportFunction = HRESULT (*)();

// Memory that crosses an interface (strings and arrays a method hands out):
// allocated by the callee, freed by the caller.
LPVOID CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(LPVOID pv);

// COM library start-up and shut-down (nothing to do here; kept for hosts).
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize();

// Finds the class's library through the registry, loads it and asks its
// class factory for an object. REGDB_E_CLASSNOTREG when the class or its
// InprocServer32 path is not registered, CO_E_DLLNOTFOUND when the library
// cannot be loaded (or the path names a FIFO, a device or a folder: see
// LoadLibraryFile), CO_E_ERRORINDLL when it lacks DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved,
                         REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                         REFIID riid, LPVOID* ppv);

// HKEY_CLASSES_ROOT\<ProgID>\CLSID; REGDB_E_CLASSNOTREG or CO_E_CLASSSTRING.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" <-> GUID.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

namespace platform {

// The braced, upper-case text form of a GUID, as the registry holds it.
std::string GuidToString(const GUID& guid);
// Reads the braced form (either case); false when it is not one.
bool GuidFromString(const std::string& text, GUID* guid);

// The full path of the loaded file (library or program) that holds
// `address`; "" when it cannot be told.
std::string ModulePathOf(const void* address);

// dlopen()s a component library (RTLD_NOW | RTLD_LOCAL). A path that names
// anything but a regular file (a FIFO or a device, whose open would wait;
// a folder) is refused before dlopen; a name without '/' is left to
// dlopen's search. Null on failure, with the reason in *reason when it is
// given (the refusal, or dlerror()).
void* LoadLibraryFile(const std::string& path, std::string* reason = nullptr);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_COM_COM_H_
