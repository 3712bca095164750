// OLE Automation stand-in: BSTR strings, VARIANT values and the argument
// blocks of IDispatch::Invoke.
//
// A BSTR points at UTF-16 text that is preceded by a 4-byte length in bytes
// and followed by a NUL; it may hold NULs of its own. A null BSTR is the
// empty string to every function here. BSTRs come from SysAllocString* and
// go back through SysFreeString, whoever frees them.
//
// The VARIANT kinds are those the components pass: integers, BSTR, BOOL,
// interface pointers, and VT_BYREF to a VARIANT (as scripts pass arguments).
#ifndef POSBRIDGE_PLATFORM_COM_OLEAUTO_H_
#define POSBRIDGE_PLATFORM_COM_OLEAUTO_H_

#include <string>
#include <string_view>

#include "platform/com/Com.h"

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = SHORT;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_BYREF = 0x4000,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    char cVal;
    USHORT uiVal;
    ULONG ulVal;
    int intVal;
    UINT uintVal;
    VARIANT* pvarVal;
  };
};

struct DISPPARAMS {
  VARIANTARG* rgvarg;  // the arguments, LAST ONE FIRST
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  void* pfnDeferredFillIn;
  SCODE scode;
};

// BSTR management. SysAllocString copies up to the terminating NUL,
// SysAllocStringLen exactly len characters (from psz, or uninitialised
// when psz is null). Both return null when memory runs out.
BSTR SysAllocString(const OLECHAR* psz);
BSTR SysAllocStringLen(const OLECHAR* psz, UINT len);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

// VARIANT management. VariantClear frees what the value owns (a BSTR, a
// reference on an interface) and leaves VT_EMPTY. VariantChangeType
// converts between the integer kinds, BOOL and BSTR (decimal text) with
// DISP_E_OVERFLOW / DISP_E_TYPEMISMATCH; a VT_BYREF VARIANT is followed.
void VariantInit(VARIANT* pvarg);
HRESULT VariantClear(VARIANT* pvarg);
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc);
HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags,
                          VARTYPE vt);

namespace platform {

// The text of a BSTR in the ANSI code page (Windows-1251), up to its first
// NUL; a character that 1251 lacks becomes '?'. Null gives "".
std::string BstrToAnsi(BSTR bstr);
// The same for a NUL-terminated UTF-16 text that is not a BSTR.
std::string OleStrToAnsi(LPCOLESTR text);
// A new BSTR from 1251 text (the one unassigned byte becomes U+FFFD), or
// from UTF-16 text.
BSTR AnsiToBstr(std::string_view ansi);
BSTR MakeBstr(std::u16string_view text);

// A NUL-terminated UTF-16 copy of 1251 text in memory from CoTaskMemAlloc,
// as methods hand strings out; null when memory runs out.
LPOLESTR AnsiToCoTaskMemString(std::string_view ansi);

// True when the NUL-terminated UTF-16 name equals the ASCII name, letters
// compared without case (as member names are looked up); false for null.
bool OleNameEquals(LPCOLESTR wide, const char* name);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_COM_OLEAUTO_H_
