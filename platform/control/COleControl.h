// COleControl is the base of a control: the part of a control framework
// that a container uses to create, draw, save, load and call a control.
//
//   IDispatch            the derived class's dispatch map (DispatchMap.h);
//                        its type information comes from the registered
//                        type library
//   IOleObject           class id, user type name, extent (HIMETRIC),
//                        miscellaneous status, client site; no verbs,
//                        monikers, data transfer or advise connections
//   IViewObject          Draw: OnDraw on the container's device context
//   IPersistStreamInit   the values DoPropExchange names, in a stream
//   ISpecifyPropertyPages  the class ids of the control's property pages
//
// All interfaces sit on one object with one reference count; the
// IUnknown of the object is its IDispatch. Controls are apartment-
// threaded: every call comes on the thread that created the object. The
// count is kept with atomic operations all the same, as the platform's
// other objects keep theirs, so that a host that breaks that rule does not
// corrupt it and free the object under a caller. A live control holds a
// lock on its module (COleObjectFactory.h).
//
// Persistence: the derived DoPropExchange calls ExchangeVersion first,
// then the base DoPropExchange, which stores the extent ("_ExtentX",
// "_ExtentY") and the stock property mask ("_StockProps", 0: this
// framework has no stock properties). A stream of another version is read
// the same way and saved again in the current version (the control is then
// dirty). A stream that ends early fails Load with STG_E_READFAULT; a
// version of 0, a negative or oversized extent or a stock property mask
// other than 0 fail it with CTL_E_INVALIDPROPERTYVALUE. After a failed Load
// the control is reset (OnResetState) and stays usable.
#ifndef POSBRIDGE_PLATFORM_CONTROL_COLECONTROL_H_
#define POSBRIDGE_PLATFORM_CONTROL_COLECONTROL_H_

#include <atomic>

#include "platform/control/CPropExchange.h"
#include "platform/control/DispatchMap.h"
#include "platform/control/OleCtl.h"
#include "platform/com/TypeLib.h"

class COleControl : public IDispatch,
                    public IOleObject,
                    public IViewObject,
                    public IPersistStreamInit,
                    public ISpecifyPropertyPages {
 public:
  // What a control class declares once.
  struct ClassInfo {
    const CLSID* clsid;
    const char* typeName;        // the user type name
    DWORD miscStatus;            // OLEMISC_* of the content aspect
    const DispatchMap* dispatchMap;
    const IID* dispatchIid;      // the control's dispatch interface
    const GUID* libid;           // its type library and version
    WORD verMajor;
    WORD verMinor;
    const CLSID* propPages;      // the property pages' class ids
    int propPageCount;
  };

  // The largest extent a stream may carry, in HIMETRIC (10 m).
  static constexpr LONG kMaxExtent = 1000000;
  // The extent of a new control, in pixels at 96 dots per inch.
  static constexpr int kDefaultWidth = 100;
  static constexpr int kDefaultHeight = 50;

  COleControl(const COleControl&) = delete;
  COleControl& operator=(const COleControl&) = delete;

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                        DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                 DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                 UINT* puArgErr) override;

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* pClientSite) override;
  HRESULT GetClientSite(IOleClientSite** ppClientSite) override;
  HRESULT SetHostNames(LPCOLESTR szContainerApp, LPCOLESTR szContainerObj) override;
  HRESULT Close(DWORD dwSaveOption) override;
  HRESULT SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) override;
  HRESULT GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) override;
  HRESULT InitFromData(IDataObject* pDataObject, BOOL fCreation, DWORD dwReserved) override;
  HRESULT GetClipboardData(DWORD dwReserved, IDataObject** ppDataObject) override;
  HRESULT DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex,
                 HWND hwndParent, LPCRECT lprcPosRect) override;
  HRESULT EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) override;
  HRESULT Update() override;
  HRESULT IsUpToDate() override;
  HRESULT GetUserClassID(CLSID* pClsid) override;
  HRESULT GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) override;
  HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
  HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
  HRESULT Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
  HRESULT Unadvise(DWORD dwConnection) override;
  HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) override;
  HRESULT GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) override;
  HRESULT SetColorScheme(LOGPALETTE* pLogpal) override;

  // IViewObject
  HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd,
               HDC hdcTargetDev, HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL lprcWBounds,
               BOOL (*pfnContinue)(ULONG_PTR), ULONG_PTR dwContinue) override;
  HRESULT GetColorSet(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DVTARGETDEVICE* ptd,
                      HDC hicTargetDev, LOGPALETTE** ppColorSet) override;
  HRESULT Freeze(DWORD dwDrawAspect, LONG lindex, void* pvAspect, DWORD* pdwFreeze) override;
  HRESULT Unfreeze(DWORD dwFreeze) override;
  HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) override;
  HRESULT GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) override;

  // IPersistStreamInit
  HRESULT GetClassID(CLSID* pClassID) override;
  HRESULT IsDirty() override;
  HRESULT Load(LPSTREAM pStm) override;
  HRESULT Save(LPSTREAM pStm, BOOL fClearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* pCbSize) override;
  HRESULT InitNew() override;

  // ISpecifyPropertyPages
  HRESULT GetPages(CAUUID* pPages) override;

 protected:
  explicit COleControl(const ClassInfo& info);
  virtual ~COleControl();

  // Draws the control into rcBounds; the base draws nothing.
  virtual void OnDraw(CDC* pdc, const RECT& rcBounds, const RECT& rcInvalid);
  // Exchanges the persistent values; the base exchanges the extent and
  // the stock property mask.
  virtual void DoPropExchange(CPropExchange* pPX);
  // Sets every persistent value to its default (a reset exchange).
  virtual void OnResetState();

  BOOL ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault, BOOL bConvert = TRUE);
  BOOL ExchangeExtent(CPropExchange* pPX);
  BOOL ExchangeStockProps(CPropExchange* pPX);

  void SetModifiedFlag(BOOL bModified = TRUE) { m_modified = bModified; }
  BOOL IsModified() const { return m_modified; }
  // The version of the values last loaded (or the default after a reset).
  DWORD GetVersionLoaded() const { return m_versionLoaded; }

 private:
  IUnknown* Identity() { return static_cast<IDispatch*>(this); }

  const ClassInfo& m_info;
  std::atomic<ULONG> m_refs{0};
  SIZEL m_extent;
  DWORD m_versionLoaded = 0;
  BOOL m_modified = FALSE;
  IOleClientSite* m_clientSite = nullptr;
  ITypeInfo* m_typeInfo = nullptr;
};

#endif  // POSBRIDGE_PLATFORM_CONTROL_COLECONTROL_H_
