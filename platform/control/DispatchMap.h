// A dispatch map: the methods a control offers through IDispatch, looked
// up by name or DISPID, with the arguments converted as the control
// framework converts them before it calls a method.
//
// Lookup: names compare without case; a name that is no member gives
// DISP_E_UNKNOWNNAME. Parameter names are not resolved (DISPID_UNKNOWN),
// since named arguments are not taken.
//
// Invoke, in this order: an interface id other than IID_NULL
// (DISP_E_UNKNOWNINTERFACE), null arguments (E_INVALIDARG), named
// arguments (DISP_E_NONAMEDARGS), an unknown DISPID or a call without
// DISPATCH_METHOD (DISP_E_MEMBERNOTFOUND: the map holds methods only), more
// arguments than parameters (DISP_E_BADPARAMCOUNT), fewer
// (DISP_E_PARAMNOTOPTIONAL), then each argument first to last: one left
// out (VT_ERROR with DISP_E_PARAMNOTFOUND) gives DISP_E_PARAMNOTOPTIONAL,
// one that does not convert to its parameter's type gives
// VariantChangeType's error (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW); both
// set *puArgErr to the argument's index in rgvarg. A method that throws
// std::bad_alloc gives DISP_E_EXCEPTION with E_OUTOFMEMORY in the
// EXCEPINFO. A method's result (VT_I4) is stored in pVarResult, which is
// VT_EMPTY for a method without one.
//
// A BSTR parameter reaches the method as text in the ANSI code page (1251)
// up to its first NUL; a VT_I4 parameter as a LONG.
#ifndef POSBRIDGE_PLATFORM_CONTROL_DISPATCHMAP_H_
#define POSBRIDGE_PLATFORM_CONTROL_DISPATCHMAP_H_

#include <string>

#include "platform/com/Com.h"
#include "platform/com/OleAuto.h"

// One converted argument.
struct DispatchArgument {
  LONG number = 0;   // a VT_I4 parameter
  std::string text;  // a VT_BSTR parameter, in 1251
};

// The most parameters a method may take.
inline constexpr int kMaxDispatchParams = 8;

struct DispatchEntry {
  const char* name;
  DISPID dispid;
  VARTYPE result;         // VT_EMPTY (none) or VT_I4
  const VARTYPE* params;  // each VT_BSTR or VT_I4
  int paramCount;         // at most kMaxDispatchParams
  // Calls the method on the object with its arguments, first first.
  LONG (*call)(void* object, const DispatchArgument* args);
};

struct DispatchMap {
  const DispatchEntry* entries;
  int count;
};

namespace platform {

HRESULT DispatchGetIDsOfNames(const DispatchMap& map, REFIID riid, LPOLESTR* rgszNames,
                              UINT cNames, DISPID* rgDispId);

HRESULT DispatchInvoke(const DispatchMap& map, void* object, DISPID dispIdMember, REFIID riid,
                       WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                       EXCEPINFO* pExcepInfo, UINT* puArgErr);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_CONTROL_DISPATCHMAP_H_
