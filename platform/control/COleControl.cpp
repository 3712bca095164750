/*
 * Implements a control object whose interfaces all share one reference count, and whose
 * constructor and destructor bracket its life with AfxOleLockApp and AfxOleUnlockApp. IDispatch
 * calls go through the class's dispatch map, and its type information is loaded from the registry
 * on first request and then cached. Size is kept in m_extent and drawing is passed on to OnDraw.
 * Loading, saving, resetting and sizing the persistent state all run DoPropExchange under a
 * CPropExchange in the matching mode, and m_modified tracks whether IsDirty reports unsaved
 * changes.
 */
#include "platform/control/COleControl.h"

#include <cstring>

#include "platform/control/COleObjectFactory.h"

namespace {

constexpr int kScreenDpi = 96;

// Used both for a new object's size and as the defaults in ExchangeExtent, so a stream without
// "_ExtentX" or "_ExtentY" ends up with the same size as a new control.
SIZEL DefaultExtent() {
  return {HimetricFromPixels(COleControl::kDefaultWidth, kScreenDpi),
          HimetricFromPixels(COleControl::kDefaultHeight, kScreenDpi)};
}

}  // namespace

COleControl::COleControl(const ClassInfo& info) : m_info(info), m_extent(DefaultExtent()) {
  AfxOleLockApp();
}

COleControl::~COleControl() {
  if (m_clientSite != nullptr) m_clientSite->Release();
  if (m_typeInfo != nullptr) m_typeInfo->Release();
  AfxOleUnlockApp();
}

// IUnknown

HRESULT COleControl::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  // The control's own dispatch IID gets the same IDispatch pointer as IDispatch itself, and
  // IPersist shares the IPersistStreamInit pointer.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == *m_info.dispatchIid) {
    *ppvObject = static_cast<IDispatch*>(this);
  } else if (riid == IID_IOleObject) {
    *ppvObject = static_cast<IOleObject*>(this);
  } else if (riid == IID_IViewObject) {
    *ppvObject = static_cast<IViewObject*>(this);
  } else if (riid == IID_IPersist || riid == IID_IPersistStreamInit) {
    *ppvObject = static_cast<IPersistStreamInit*>(this);
  } else if (riid == IID_ISpecifyPropertyPages) {
    *ppvObject = static_cast<ISpecifyPropertyPages*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // The count is raised for the pointer handed out, so every successful query must be matched by
  // one Release.
  AddRef();
  return S_OK;
}

ULONG COleControl::AddRef() { return ++m_refs; }

ULONG COleControl::Release() {
  // The count is read into a local before any delete, so no member is touched once the object is
  // freed.
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

// IDispatch

HRESULT COleControl::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo == nullptr) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

HRESULT COleControl::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_POINTER;
  *ppTInfo = nullptr;
  if (iTInfo != 0) return DISP_E_BADINDEX;
  // Only the first request loads the library, using that caller's lcid; later requests get the
  // cached m_typeInfo whatever lcid they pass, and the destructor releases it.
  if (m_typeInfo == nullptr) {
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(*m_info.libid, m_info.verMajor, m_info.verMinor, lcid, &lib);
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(*m_info.dispatchIid, &m_typeInfo);
    lib->Release();
    if (FAILED(hr)) return hr;
  }
  // The cache keeps its own reference, so the caller receives an extra one to release.
  m_typeInfo->AddRef();
  *ppTInfo = m_typeInfo;
  return S_OK;
}

HRESULT COleControl::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                                   DISPID* rgDispId) {
  return platform::DispatchGetIDsOfNames(*m_info.dispatchMap, riid, rgszNames, cNames,
                                         rgDispId);
}

HRESULT COleControl::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                            DISPPARAMS* pDispParams, VARIANT* pVarResult,
                            EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  // The object stays alive while a method runs, whatever the method does.
  AddRef();
  const HRESULT hr =
      platform::DispatchInvoke(*m_info.dispatchMap, this, dispIdMember, riid, wFlags,
                               pDispParams, pVarResult, pExcepInfo, puArgErr);
  Release();
  return hr;
}

// IOleObject

HRESULT COleControl::SetClientSite(IOleClientSite* pClientSite) {
  // The new site is AddRef'd before the old one is released, so setting the same site twice never
  // drops its count to zero in between.
  if (pClientSite != nullptr) pClientSite->AddRef();
  if (m_clientSite != nullptr) m_clientSite->Release();
  m_clientSite = pClientSite;
  return S_OK;
}

HRESULT COleControl::GetClientSite(IOleClientSite** ppClientSite) {
  if (ppClientSite == nullptr) return E_POINTER;
  *ppClientSite = m_clientSite;
  if (m_clientSite != nullptr) m_clientSite->AddRef();
  return S_OK;
}

HRESULT COleControl::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }
HRESULT COleControl::Close(DWORD) { return S_OK; }
HRESULT COleControl::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
HRESULT COleControl::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
  if (ppmk != nullptr) *ppmk = nullptr;
  return E_NOTIMPL;
}
HRESULT COleControl::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT COleControl::GetClipboardData(DWORD, IDataObject** ppDataObject) {
  if (ppDataObject != nullptr) *ppDataObject = nullptr;
  return E_NOTIMPL;
}
HRESULT COleControl::DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) {
  return E_NOTIMPL;
}
HRESULT COleControl::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
  if (ppEnumOleVerb != nullptr) *ppEnumOleVerb = nullptr;
  // OLE_S_USEREG tells the container to take the verbs from the registry instead.
  return OLE_S_USEREG;
}
HRESULT COleControl::Update() { return S_OK; }
HRESULT COleControl::IsUpToDate() { return S_OK; }

HRESULT COleControl::GetUserClassID(CLSID* pClsid) { return GetClassID(pClsid); }

HRESULT COleControl::GetUserType(DWORD, LPOLESTR* pszUserType) {
  if (pszUserType == nullptr) return E_POINTER;
  *pszUserType = platform::AnsiToCoTaskMemString(m_info.typeName);
  // A failed string allocation is reported as E_OUTOFMEMORY, with the output left null.
  return *pszUserType != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT COleControl::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (psizel == nullptr) return E_INVALIDARG;
  // Negative sizes and sizes above kMaxExtent are refused before anything changes.
  if (psizel->cx < 0 || psizel->cy < 0 || psizel->cx > kMaxExtent || psizel->cy > kMaxExtent) {
    return E_INVALIDARG;
  }
  // The modified flag is raised only for a real change, so setting the current size again leaves
  // IsDirty as it was.
  if (psizel->cx != m_extent.cx || psizel->cy != m_extent.cy) SetModifiedFlag();
  m_extent = *psizel;
  return S_OK;
}

HRESULT COleControl::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (psizel == nullptr) return E_INVALIDARG;
  *psizel = m_extent;
  return S_OK;
}

HRESULT COleControl::Advise(IAdviseSink*, DWORD* pdwConnection) {
  if (pdwConnection != nullptr) *pdwConnection = 0;
  return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT COleControl::Unadvise(DWORD) { return OLE_E_NOCONNECTION; }
HRESULT COleControl::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
  if (ppenumAdvise != nullptr) *ppenumAdvise = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT COleControl::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) {
  if (pdwStatus == nullptr) return E_POINTER;
  *pdwStatus = dwAspect == DVASPECT_CONTENT ? m_info.miscStatus : 0;
  return S_OK;
}

HRESULT COleControl::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// IViewObject

HRESULT COleControl::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdcDraw,
                          LPCRECTL lprcBounds, LPCRECTL, BOOL (*)(ULONG_PTR), ULONG_PTR) {
  if (dwDrawAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (hdcDraw == nullptr || lprcBounds == nullptr) return E_INVALIDARG;
  // The bounds are passed as both rectangles OnDraw takes.
  OnDraw(CDC::FromHandle(hdcDraw), *lprcBounds, *lprcBounds);
  return S_OK;
}

HRESULT COleControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                 LOGPALETTE** ppColorSet) {
  if (ppColorSet != nullptr) *ppColorSet = nullptr;
  return S_FALSE;  // no particular colours
}
HRESULT COleControl::Freeze(DWORD, LONG, void*, DWORD* pdwFreeze) {
  if (pdwFreeze != nullptr) *pdwFreeze = 0;
  return E_NOTIMPL;
}
HRESULT COleControl::Unfreeze(DWORD) { return E_NOTIMPL; }
HRESULT COleControl::SetAdvise(DWORD, DWORD, IAdviseSink*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleControl::GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) {
  if (pAspects != nullptr) *pAspects = 0;
  if (pAdvf != nullptr) *pAdvf = 0;
  if (ppAdvSink != nullptr) *ppAdvSink = nullptr;
  return S_OK;
}

// IPersistStreamInit

HRESULT COleControl::GetClassID(CLSID* pClassID) {
  if (pClassID == nullptr) return E_POINTER;
  *pClassID = *m_info.clsid;
  return S_OK;
}

HRESULT COleControl::IsDirty() { return m_modified ? S_OK : S_FALSE; }

HRESULT COleControl::Load(LPSTREAM pStm) {
  if (pStm == nullptr) return E_POINTER;
  // The flag is cleared first, so a successful load leaves the control clean unless
  // ExchangeVersion marks an old version for conversion.
  SetModifiedFlag(FALSE);
  CPropExchange px(CPropExchange::Mode::kLoad, pStm);
  DoPropExchange(&px);
  if (FAILED(px.Result())) {
    // On failure the properties return to their defaults, so no half-read values remain, and the
    // reset state counts as unsaved-free.
    OnResetState();
    SetModifiedFlag(FALSE);
  }
  return px.Result();
}

HRESULT COleControl::Save(LPSTREAM pStm, BOOL fClearDirty) {
  if (pStm == nullptr) return E_POINTER;
  CPropExchange px(CPropExchange::Mode::kSave, pStm);
  DoPropExchange(&px);
  // The dirty flag is cleared only when the caller asks for it and the save succeeded.
  if (SUCCEEDED(px.Result()) && fClearDirty) SetModifiedFlag(FALSE);
  return px.Result();
}

HRESULT COleControl::GetSizeMax(ULARGE_INTEGER* pCbSize) {
  if (pCbSize == nullptr) return E_POINTER;
  IStream* stream = nullptr;
  // The size is measured by performing a full save into a memory stream and reading that stream's
  // size, so it is exact rather than an estimate.
  HRESULT hr = platform::CreateMemoryStream({}, &stream);
  if (FAILED(hr)) return hr;
  CPropExchange px(CPropExchange::Mode::kSave, stream);
  DoPropExchange(&px);
  // Zero-initialised, so a failed exchange reports a size of 0 together with its failure code.
  STATSTG stat{};
  hr = FAILED(px.Result()) ? px.Result() : stream->Stat(&stat, STATFLAG_NONAME);
  stream->Release();
  pCbSize->QuadPart = stat.cbSize.QuadPart;
  return hr;
}

HRESULT COleControl::InitNew() {
  OnResetState();
  SetModifiedFlag(FALSE);
  return S_OK;
}

// ISpecifyPropertyPages

HRESULT COleControl::GetPages(CAUUID* pPages) {
  if (pPages == nullptr) return E_POINTER;
  pPages->cElems = 0;
  pPages->pElems = nullptr;
  const size_t count = static_cast<size_t>(m_info.propPageCount);
  // With no pages, S_OK comes back with a null array; otherwise the caller owns the copied array.
  if (count == 0) return S_OK;
  auto* pages = static_cast<GUID*>(CoTaskMemAlloc(count * sizeof(GUID)));
  if (pages == nullptr) return E_OUTOFMEMORY;
  std::memcpy(pages, m_info.propPages, count * sizeof(GUID));
  pPages->cElems = static_cast<ULONG>(count);
  pPages->pElems = pages;
  return S_OK;
}

// The framework's side of drawing and persistence

void COleControl::OnDraw(CDC*, const RECT&, const RECT&) {}

void COleControl::DoPropExchange(CPropExchange* pPX) {
  // One routine serves load, save, reset and GetSizeMax; the mode of pPX decides which way each
  // value moves.
  ExchangeExtent(pPX);
  ExchangeStockProps(pPX);
}

void COleControl::OnResetState() {
  CPropExchange px(CPropExchange::Mode::kReset, nullptr);
  DoPropExchange(&px);
}

BOOL COleControl::ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault, BOOL bConvert) {
  if (!pPX->ExchangeVersion(m_versionLoaded, dwVersionDefault, bConvert)) return FALSE;
  if (pPX->GetMode() != CPropExchange::Mode::kLoad) return TRUE;
  // A loaded version of 0 fails the whole exchange.
  if (m_versionLoaded == 0) {
    pPX->Fail(CTL_E_INVALIDPROPERTYVALUE);
    return FALSE;
  }
  // Saved again in the current version.
  if (m_versionLoaded != dwVersionDefault && bConvert) SetModifiedFlag();
  return TRUE;
}

BOOL COleControl::ExchangeExtent(CPropExchange* pPX) {
  const SIZEL defaults = DefaultExtent();
  SIZEL extent = m_extent;
  // The values go into a copy; if "_ExtentX" fails, "_ExtentY" is not exchanged at all.
  const BOOL ok = PX_Long(pPX, "_ExtentX", extent.cx, defaults.cx) &&
                  PX_Long(pPX, "_ExtentY", extent.cy, defaults.cy);
  if (!pPX->IsLoading()) return ok;
  // When loading, m_extent is committed only if both values are in range, so a bad stream leaves
  // the previous size in place.
  if (extent.cx < 0 || extent.cy < 0 || extent.cx > kMaxExtent || extent.cy > kMaxExtent) {
    pPX->Fail(CTL_E_INVALIDPROPERTYVALUE);
    return FALSE;
  }
  m_extent = extent;
  return ok;
}

BOOL COleControl::ExchangeStockProps(CPropExchange* pPX) {
  // Always written as 0, and any stream whose mask is not 0 is refused on load.
  ULONG mask = 0;  // no stock properties
  const BOOL ok = PX_ULong(pPX, "_StockProps", mask, 0);
  if (pPX->IsLoading() && mask != 0) {
    pPX->Fail(CTL_E_INVALIDPROPERTYVALUE);
    return FALSE;
  }
  return ok;
}
