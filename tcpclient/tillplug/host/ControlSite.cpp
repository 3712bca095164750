/*
 * Hosts one dispatch-based control from the container side. Create or Attach takes the control's
 * IDispatch and queries from it the view, persistence and OLE object interfaces, which Draw,
 * ExtentPixels, Save and Load then use. Methods are called by name through Call, which looks up
 * the DISPID, reverses the arguments into DISPPARAMS order, invokes, then clears the caller's
 * arguments. Release drops every held interface together and is run by Create, Attach and the
 * destructor, so a site holds either all four interfaces or none.
 */
#include "tcpclient/tillplug/host/ControlSite.h"

#include "platform/com/OleAuto.h"
#include "platform/com/Stream.h"

namespace {

constexpr int kScreenDpi = 96;

template <typename Interface>
void ReleaseInterface(Interface*& pointer) {
  // Nulling after the release lets Release run again, as the destructor does after an explicit
  // Release, without releasing twice.
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

// The VARIANT owns the new BSTR; Call frees it with VariantClear, so callers hand such values to
// Call and do not free them.
VARIANT TextArg(const std::string& ansi) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = platform::AnsiToBstr(ansi);
  return v;
}

}  // namespace

ControlSite::~ControlSite() { Release(); }

void ControlSite::Release() {
  ReleaseInterface(m_view);
  ReleaseInterface(m_persist);
  ReleaseInterface(m_object);
  ReleaseInterface(m_dispatch);
}

HRESULT ControlSite::Create(const char* progId) {
  Release();
  BSTR name = platform::AnsiToBstr(progId);
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(name, &clsid);
  SysFreeString(name);
  if (FAILED(hr)) return hr;
  IDispatch* control = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                        reinterpret_cast<void**>(&control));
  if (FAILED(hr)) return hr;
  // Attach adds its own reference, so the creation reference is dropped whatever Attach returns;
  // after a failed Attach this frees the control.
  hr = Attach(control);
  control->Release();
  return hr;
}

HRESULT ControlSite::Attach(IDispatch* control) {
  Release();
  if (control == nullptr) return E_POINTER;
  // The site keeps its own reference, so the caller still releases the one it passed.
  control->AddRef();
  m_dispatch = control;
  HRESULT hr = S_OK;
  // The chain stops at the first failure and hr keeps that code; InitNew runs only after the class
  // id that Save writes and Load compares is stored.
  if (FAILED(hr = m_dispatch->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&m_view))) ||
      FAILED(hr = m_dispatch->QueryInterface(IID_IPersistStreamInit,
                                             reinterpret_cast<void**>(&m_persist))) ||
      FAILED(hr = m_dispatch->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_object))) ||
      FAILED(hr = m_persist->GetClassID(&m_clsid)) || FAILED(hr = m_persist->InitNew())) {
    // A partly embedded control is dropped entirely, so HasControl is false after any failure.
    Release();
  }
  return hr;
}

HRESULT ControlSite::Call(const char16_t* name, VARIANT* args, UINT count, VARIANT* result) {
  if (m_dispatch == nullptr) return E_UNEXPECTED;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = m_dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(hr)) {
    // The arguments go last one first.
    VARIANT reversed[2];
    // For Open, args is host then port and reversed becomes port then host, since DISPPARAMS lists
    // the last argument first; reversed has room for two, the most any caller here passes.
    for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
    DISPPARAMS params = {reversed, nullptr, count, 0};
    hr = m_dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                            nullptr, nullptr);
  }
  // Cleared whether the lookup or Invoke failed, so each argument's BSTR is freed once, here.
  for (UINT i = 0; i < count; ++i) VariantClear(&args[i]);
  return hr;
}

HRESULT ControlSite::Open(const std::string& host, LONG port) {
  // The port travels as a 4-byte integer (VT_I4).
  VARIANT args[2] = {TextArg(host), {}};
  VariantInit(&args[1]);
  args[1].vt = VT_I4;
  args[1].lVal = port;
  return Call(u"Open", args, 2);
}

HRESULT ControlSite::Send(const std::string& text, LONG* result) {
  VARIANT arg = TextArg(text);
  VARIANT answer;
  VariantInit(&answer);
  const HRESULT hr = Call(u"Send", &arg, 1, &answer);
  // An answer of another type, or none because the call failed, gives 0.
  if (result != nullptr) *result = answer.vt == VT_I4 ? answer.lVal : 0;
  VariantClear(&answer);
  return hr;
}

HRESULT ControlSite::Close() { return Call(u"Close", nullptr, 0); }

HRESULT ControlSite::AboutBox() { return Call(u"AboutBox", nullptr, 0); }

HRESULT ControlSite::Draw(HDC hdc, const RECT& bounds) {
  if (m_view == nullptr) return E_UNEXPECTED;
  // lindex -1 asks for the whole content; with no target device, the control draws straight into
  // hdc.
  return m_view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &bounds, nullptr,
                      nullptr, 0);
}

SIZE ControlSite::ExtentPixels() const {
  SIZEL extent{0, 0};
  // GetExtent reports hundredths of a millimetre (2540 per inch); with no object the size stays 0
  // by 0.
  if (m_object != nullptr) m_object->GetExtent(DVASPECT_CONTENT, &extent);
  return {PixelsFromHimetric(extent.cx, kScreenDpi), PixelsFromHimetric(extent.cy, kScreenDpi)};
}

HRESULT ControlSite::Save(std::string* data) {
  if (m_persist == nullptr) return E_UNEXPECTED;
  IStream* stream = nullptr;
  HRESULT hr = platform::CreateMemoryStream({}, &stream);
  if (FAILED(hr)) return hr;
  // The class id goes first, then the control's stream with its dirty flag cleared (TRUE); data is
  // changed only when both writes succeed.
  if (SUCCEEDED(hr = WriteClassStm(stream, m_clsid)) &&
      SUCCEEDED(hr = m_persist->Save(stream, TRUE))) {
    *data = platform::StreamContents(stream);
  }
  stream->Release();
  return hr;
}

HRESULT ControlSite::Load(const std::string& data) {
  if (m_persist == nullptr) return E_UNEXPECTED;
  IStream* stream = nullptr;
  HRESULT hr = platform::CreateMemoryStream(data, &stream);
  if (FAILED(hr)) return hr;
  CLSID clsid{};
  // ReadClassStm moves past the class id, so the control's Load starts at its own data.
  hr = ReadClassStm(stream, &clsid);
  // Data of another class is refused before the control reads any of it.
  if (SUCCEEDED(hr) && clsid != m_clsid) hr = CLASS_E_CLASSNOTAVAILABLE;
  if (SUCCEEDED(hr)) hr = m_persist->Load(stream);
  stream->Release();
  return hr;
}
