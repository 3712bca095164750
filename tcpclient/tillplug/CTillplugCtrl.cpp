/*
 * Implements the Tillplug control on the COleControl framework. A constant class-info block ties
 * together its class ID, status flags, type library, version, property page and a dispatch map.
 * The map's four entries route each name or ID to a thunk that casts the object back and calls
 * Open, Send, Close or AboutBox. The factory creates instances and writes registry entries with
 * the same flags and version. Behind the dispatch sits one shared CTcpClient held under m_lock.
 */
#include "tcpclient/tillplug/CTillplugCtrl.h"

#include <new>

#include "platform/control/ControlRegistration.h"
#include "tcpclient/tillplug/CTillplugAboutDlg.h"
#include "tcpclient/tillplug/Resource.h"
#include "tcpclient/tillplug/Tillplug.h"

namespace {

constexpr WORD kVerMajor = 1;
constexpr WORD kVerMinor = 0;

// The six published flags of an invisible control: 0x20591.
constexpr DWORD kTillplugOleMisc = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INVISIBLEATRUNTIME |
                                   OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                                   OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
static_assert(kTillplugOleMisc == 0x20591);

// The void* must point at the COleControl base of a CTillplugCtrl; going through that base lets
// static_cast apply the base-to-derived adjustment.
CTillplugCtrl* Self(void* object) {
  return static_cast<CTillplugCtrl*>(static_cast<COleControl*>(object));
}

LONG CallOpen(void* object, const DispatchArgument* args) {
  Self(object)->Open(args[0].text.c_str(), args[1].number);
  return 0;
}
LONG CallSend(void* object, const DispatchArgument* args) {
  return Self(object)->Send(args[0].text.c_str());
}
LONG CallClose(void* object, const DispatchArgument*) { return Self(object)->Close(); }
LONG CallAboutBox(void* object, const DispatchArgument*) {
  Self(object)->AboutBox();
  return 0;
}

// The dispatch map of _DTillplug.
constexpr VARTYPE kOpenParams[] = {VT_BSTR, VT_I4};
constexpr VARTYPE kSendParams[] = {VT_BSTR};
// Each entry's parameter count must match its VARTYPE array, and the 4 in kDispatchMap must match
// the number of entries; the thunks read args in kOpenParams order.
constexpr DispatchEntry kDispatchEntries[] = {
    {"Open", DISPID_TILLPLUG_OPEN, VT_EMPTY, kOpenParams, 2, &CallOpen},
    {"Send", DISPID_TILLPLUG_SEND, VT_I4, kSendParams, 1, &CallSend},
    {"Close", DISPID_TILLPLUG_CLOSE, VT_I4, nullptr, 0, &CallClose},
    {"AboutBox", DISPID_ABOUTBOX, VT_EMPTY, nullptr, 0, &CallAboutBox},
};
constexpr DispatchMap kDispatchMap = {kDispatchEntries, 4};

const COleControl::ClassInfo kClassInfo = {
    .clsid = &CLSID_Tillplug,
    .typeName = IDS_TILLPLUG,
    .miscStatus = kTillplugOleMisc,
    .dispatchMap = &kDispatchMap,
    .dispatchIid = &DIID__DTillplug,
    .libid = &LIBID_TILLPLUGLib,
    .verMajor = kVerMajor,
    .verMinor = kVerMinor,
    .propPages = &CLSID_TillplugPropPage,
    .propPageCount = 1,
};

}  // namespace

CTillplugCtrl::CTillplugCtrlFactory CTillplugCtrl::factory;

CTillplugCtrl::CTillplugCtrlFactory::CTillplugCtrlFactory()
    : COleObjectFactory(CLSID_Tillplug, kTillplugProgId, &CTillplugCtrl::Create) {}

BOOL CTillplugCtrl::CTillplugCtrlFactory::UpdateRegistry(BOOL bRegister) {
  if (!bRegister) return AfxOleUnregisterClass(m_clsid, m_lpszProgID);
  return AfxOleRegisterControlClass(AfxGetModulePath(), m_clsid, m_lpszProgID, IDS_TILLPLUG,
                                    IDB_TILLPLUG, afxRegApartmentThreading, kTillplugOleMisc,
                                    LIBID_TILLPLUGLib, kVerMajor, kVerMinor);
}

HRESULT CTillplugCtrl::Create(REFIID riid, void** ppv) {
  CTillplugCtrl* control = new (std::nothrow) CTillplugCtrl();
  if (control == nullptr) return E_OUTOFMEMORY;
  // The temporary reference keeps the object alive through QueryInterface; afterwards only the
  // reference QueryInterface handed out is left, which the tests see fall to 0 on Release.
  control->AddRef();
  const HRESULT hr = control->QueryInterface(riid, ppv);
  control->Release();  // gone again when riid was refused
  return hr;
}

// The sockets need no start-up here: the engine opens them as they come.
CTillplugCtrl::CTillplugCtrl() : COleControl(kClassInfo) {}

// The no-argument call picks the LONG Close declared here, not the IOleObject::Close(DWORD)
// brought in by the using-declaration.
CTillplugCtrl::~CTillplugCtrl() { Close(); }

void CTillplugCtrl::Open(const char* ip_address, LONG port) {
  // Called before m_lock is taken because Close locks it itself, and std::mutex is not recursive.
  Close();
  std::lock_guard<std::mutex> guard(m_lock);
  auto client = std::make_shared<CTcpClient>();
  // Only the low 16 bits of the port reach the socket.
  client->Start(ip_address, static_cast<int>(port), -1);
  m_client = std::move(client);
}

LONG CTillplugCtrl::Send(const char* str) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_client) m_client->Send(str);
  return 0;
}

LONG CTillplugCtrl::Close() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_client) {
    m_client->Stop();
    m_client.reset();
  }
  return 0;
}

void CTillplugCtrl::AboutBox() { CTillplugAboutDlg::Run(); }

void CTillplugCtrl::OnDraw(CDC* pdc, const RECT& rcBounds, const RECT&) {
  // The ellipse is drawn with whatever pen and brush the DC already holds; the design-time test
  // sees its red brush inside.
  pdc->FillRect(&rcBounds, GetStockObject(WHITE_BRUSH));
  pdc->Ellipse(&rcBounds);
}

void CTillplugCtrl::DoPropExchange(CPropExchange* pPX) {
  // Exchanging the version before the base class puts it first in the stream, ahead of the extent
  // and mask.
  ExchangeVersion(pPX, kVersion);
  COleControl::DoPropExchange(pPX);
}

void CTillplugCtrl::OnResetState() { COleControl::OnResetState(); }
