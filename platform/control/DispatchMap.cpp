/*
 * Looks up and calls a control's methods for IDispatch from a read-only table of DispatchEntry
 * rows. DispatchGetIDsOfNames turns a member name into its DISPID. DispatchInvoke finds the row by
 * DISPID and checks the call's shape. It then converts each VARIANT into a DispatchArgument in
 * declared order and calls the row's function pointer with the object. No state is kept between
 * calls.
 */
#include "platform/control/DispatchMap.h"

#include <cstring>
#include <new>

namespace platform {

namespace {

// Linear scan in table order: with duplicate DISPIDs the first row wins, and an empty map gives
// null.
const DispatchEntry* Find(const DispatchMap& map, DISPID id) {
  for (int i = 0; i < map.count; ++i) {
    if (map.entries[i].dispid == id) return &map.entries[i];
  }
  return nullptr;
}

// An argument left out by the caller.
bool IsMissing(const VARIANT& arg) {
  // A VT_BYREF|VT_VARIANT argument is followed one level, so a by-reference VARIANT is read as the
  // value it points at.
  const VARIANT& value = arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr
                             ? *arg.pvarVal
                             : arg;
  return value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND;
}

HRESULT Convert(const VARIANT& arg, VARTYPE type, DispatchArgument* out) {
  const VARIANT& value = arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal != nullptr
                             ? *arg.pvarVal
                             : arg;
  // The common case first: no conversion, no copy.
  if (value.vt == type) {
    if (type == VT_BSTR) {
      out->text = BstrToAnsi(value.bstrVal);
    } else {
      out->number = value.lVal;
    }
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  // A failed change returns before out is written; for example a VT_BSTR holding "42" asked for as
  // VT_I4 yields 42.
  const HRESULT hr = VariantChangeType(&converted, &value, 0, type);
  if (FAILED(hr)) return hr;
  if (type == VT_BSTR) {
    out->text = BstrToAnsi(converted.bstrVal);
  } else {
    out->number = converted.lVal;
  }
  VariantClear(&converted);
  return S_OK;
}

}  // namespace

HRESULT DispatchGetIDsOfNames(const DispatchMap& map, REFIID riid, LPOLESTR* rgszNames,
                              UINT cNames, DISPID* rgDispId) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (rgszNames == nullptr || rgDispId == nullptr || cNames == 0) return E_INVALIDARG;
  // Every slot starts as DISPID_UNKNOWN, so any names after the first stay unresolved even on
  // success.
  for (UINT i = 0; i < cNames; ++i) rgDispId[i] = DISPID_UNKNOWN;
  for (int i = 0; i < map.count; ++i) {
    // Only the first name is searched, and the first matching row wins.
    if (OleNameEquals(rgszNames[0], map.entries[i].name)) {
      rgDispId[0] = map.entries[i].dispid;
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchInvoke(const DispatchMap& map, void* object, DISPID dispIdMember, REFIID riid,
                       WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                       EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // A call with no arguments may pass a null rgvarg.
  if (pDispParams == nullptr || (pDispParams->cArgs > 0 && pDispParams->rgvarg == nullptr)) {
    return E_INVALIDARG;
  }
  if (pDispParams->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  const DispatchEntry* entry = Find(map, dispIdMember);
  if (entry == nullptr || (wFlags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  const UINT given = pDispParams->cArgs;
  const UINT wanted = static_cast<UINT>(entry->paramCount);
  // The check against kMaxDispatchParams keeps the fixed args array below from overflowing.
  if (given > wanted || wanted > kMaxDispatchParams) return DISP_E_BADPARAMCOUNT;
  if (given < wanted) return DISP_E_PARAMNOTOPTIONAL;

  DispatchArgument args[kMaxDispatchParams];
  for (UINT i = 0; i < given; ++i) {
    // With three arguments, i = 0 reads rgvarg[2], the method's first parameter.
    const UINT position = given - 1 - i;  // rgvarg holds the last one first
    const VARIANT& arg = pDispParams->rgvarg[position];
    HRESULT hr = IsMissing(arg) ? DISP_E_PARAMNOTOPTIONAL
                                : Convert(arg, entry->params[i], &args[i]);
    if (FAILED(hr)) {
      // This reports the index into rgvarg, not the parameter's position.
      if (puArgErr != nullptr) *puArgErr = position;
      return hr;
    }
  }
  // Cleared before the call, so a method without a VT_I4 result leaves VT_EMPTY.
  if (pVarResult != nullptr) VariantInit(pVarResult);
  LONG result = 0;
  // Only std::bad_alloc is caught here; any other exception leaves this function.
  try {
    result = entry->call(object, args);
  } catch (const std::bad_alloc&) {
    if (pExcepInfo != nullptr) {
      std::memset(pExcepInfo, 0, sizeof *pExcepInfo);
      pExcepInfo->scode = E_OUTOFMEMORY;
    }
    return DISP_E_EXCEPTION;
  }
  // The LONG returned by a method whose result is VT_EMPTY is dropped.
  if (pVarResult != nullptr && entry->result == VT_I4) {
    pVarResult->vt = VT_I4;
    pVarResult->lVal = result;
  }
  return S_OK;
}

}  // namespace platform
