// The type-library stand-in. A component describes its type library in a
// compiled-in table (TypeLibDesc) and exports it under the symbol
// kTypeLibResourceSymbol, where a Windows library would carry its TYPELIB
// resource. From it:
//   LoadTypeLib(path)       dlopen()s the library and reads the table
//                           (TYPE_E_CANTLOADLIBRARY for a path that names
//                           anything but a regular file, as LoadRegTypeLib);
//   RegisterTypeLib         records it under HKEY_CLASSES_ROOT:
//                             TypeLib\{libid}\<major.minor> = help string
//                               FLAGS = the library flags in decimal,
//                               HELPDIR = the help folder,
//                               <lcid in hex>\win32 = the library's path
//                             Interface\{iid} for each dual or automation
//                               interface and each dispatch interface: its
//                               name, ProxyStubClsid(32) of the automation
//                               marshaller (of the dispatch marshaller for a
//                               dispatch interface), TypeLib = libid with
//                               Version = "major.minor";
//   UnRegisterTypeLib       removes those keys again, and nothing else;
//   LoadRegTypeLib          finds the path again (the exact locale, then its
//                           language, then neutral 0, then any registered
//                           locale) and loads it.
//
// ITypeInfo::Invoke checks the argument count, refuses named arguments,
// converts each argument to its declared type (VariantChangeType) and calls
// the method through the thunk of its MethodDesc, which calls the object
// through its interface table. ITypeInfo and ITypeLib offer the part of the
// Windows interfaces that callers here use, in the Windows order.
#ifndef POSBRIDGE_PLATFORM_COM_TYPELIB_H_
#define POSBRIDGE_PLATFORM_COM_TYPELIB_H_

#include "platform/com/Com.h"
#include "platform/com/OleAuto.h"

inline constexpr char kTypeLibResourceSymbol[] = "TypeLibResource";

struct ParamDesc {
  const char* name;
  VARTYPE type;
};

struct MethodDesc {
  const char* name;
  DISPID dispid;
  const char* helpString;
  const ParamDesc* params;
  int paramCount;
  // Calls the method on `instance` (the interface pointer) with the
  // converted arguments, first argument first. Null for the members of a
  // dispatch interface: ITypeInfo::Invoke hands those to the instance's
  // own IDispatch::Invoke.
  HRESULT (*call)(void* instance, VARIANT* args);
};

enum TYPEKIND { TKIND_ENUM = 0, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE,
                TKIND_DISPATCH, TKIND_COCLASS, TKIND_ALIAS, TKIND_UNION };

inline constexpr WORD TYPEFLAG_FAPPOBJECT = 0x1;
inline constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
inline constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
inline constexpr WORD TYPEFLAG_FCONTROL = 0x20;
inline constexpr WORD TYPEFLAG_FDUAL = 0x40;
inline constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;

inline constexpr WORD LIBFLAG_FRESTRICTED = 0x1;
inline constexpr WORD LIBFLAG_FCONTROL = 0x2;
inline constexpr WORD LIBFLAG_FHIDDEN = 0x4;

// One interface or coclass. An interface lists its methods; a coclass
// names its default interface and, if it fires events, its default source
// interface.
struct TypeDesc {
  GUID guid;
  TYPEKIND kind;
  const char* name;
  const char* helpString;
  WORD flags;
  const MethodDesc* methods;
  int methodCount;
  const IID* defaultInterface;
  const IID* defaultSource;
};

struct TypeLibDesc {
  GUID libid;
  const char* name;
  WORD majorVersion;
  WORD minorVersion;
  LCID lcid;
  const char* helpString;
  const TypeDesc* types;
  int typeCount;
  WORD libFlags;         // LIBFLAG_*, registered as FLAGS
  const char* helpFile;  // null: none
};

// The signature of the exported table accessor.
using TypeLibResourceFunction = const TypeLibDesc* (*)();

enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32, SYS_MAC, SYS_WIN64 };

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};

class ITypeInfo : public IUnknown {
 public:
  virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
  virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
  virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags,
                         DISPPARAMS* pDispParams, VARIANT* pVarResult,
                         EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
  // memid -1 documents the type itself.
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                   DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;

 protected:
  ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
 public:
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
  // index -1 documents the library itself.
  virtual HRESULT GetDocumentation(int index, BSTR* pBstrName, BSTR* pBstrDocString,
                                   DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;

 protected:
  ~ITypeLib() = default;
};

// TYPE_E_CANTLOADLIBRARY when the file cannot be loaded or has no table.
HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                          SYSKIND syskind);
// TYPE_E_LIBNOTREGISTERED when the registry does not name the library.
HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                       ITypeLib** pptlib);

namespace platform {

// A type library over a table already in memory (the caller's own).
HRESULT CreateTypeLib(const TypeLibDesc* desc, ITypeLib** pptlib);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_COM_TYPELIB_H_
