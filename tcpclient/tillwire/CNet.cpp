/*
 * Implements the Net object's COM identity, its dispatch and its TCP methods. Create builds the
 * object and hands out its first reference through the inner IUnknown. The public IUnknown methods
 * forward to m_controlling, which is either that inner object or an aggregating outer one, while
 * the count itself lives in m_refs. IDispatch calls share one ITypeInfo, loaded lazily by TypeInfo
 * and released in the destructor, and ITypeInfo::Invoke routes them into Open, Send and Close,
 * which share m_client under m_lock.
 */
#include "tcpclient/tillwire/CNet.h"

#include <new>
#include <string>

#include "tcpclient/tillwire/CTillwireApp.h"

HRESULT CNet::Create(IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // An outer object may only ask for IUnknown, and then it receives the non-delegating one.
  if (outer != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  CNet* net = new (std::nothrow) CNet(outer);
  if (net == nullptr) return E_OUTOFMEMORY;
  // This query makes the only reference (m_refs 0 to 1); if it fails the count is still 0, so the
  // object is deleted directly.
  const HRESULT hr = net->m_inner.QueryInterface(riid, ppv);
  if (FAILED(hr)) delete net;
  return hr;
}

CNet::CNet(IUnknown* outer) : m_controlling(outer != nullptr ? outer : &m_inner) {
  // Paired with the Unlock in the destructor, so the module cannot report unloadable while any Net
  // lives.
  theApp.Lock();
}

CNet::~CNet() {
  // Stops a client that is still open when the last reference goes.
  Close();
  if (m_typeInfo != nullptr) m_typeInfo->Release();
  theApp.Unlock();
}

HRESULT CNet::InnerUnknown::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  const bool aggregated = m_owner->m_controlling != this;
  // When aggregated, IUnknown yields this inner object, the identity the outer holds; otherwise
  // IUnknown, IDispatch and INet all yield the INet pointer.
  if (riid == IID_IUnknown && aggregated) {
    *ppvObject = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_INet) {
    *ppvObject = static_cast<INet*>(m_owner);
    // The owner's AddRef goes through m_controlling, so when aggregated it raises the outer's
    // count, not m_refs.
    m_owner->AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG CNet::InnerUnknown::AddRef() { return ++m_owner->m_refs; }

ULONG CNet::InnerUnknown::Release() {
  const ULONG left = --m_owner->m_refs;
  if (left == 0) delete m_owner;
  return left;
}

HRESULT CNet::QueryInterface(REFIID riid, void** ppvObject) {
  return m_controlling->QueryInterface(riid, ppvObject);
}

ULONG CNet::AddRef() { return m_controlling->AddRef(); }

ULONG CNet::Release() { return m_controlling->Release(); }

HRESULT CNet::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo == nullptr) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

HRESULT CNet::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_POINTER;
  *ppTInfo = nullptr;
  if (iTInfo != 0) return DISP_E_BADINDEX;
  const HRESULT hr = TypeInfo(lcid, ppTInfo);
  // TypeInfo lends the cached pointer without a reference, so the caller's own reference is added
  // here.
  if (SUCCEEDED(hr)) (*ppTInfo)->AddRef();
  return hr;
}

HRESULT CNet::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                            DISPID* rgDispId) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT hr = TypeInfo(lcid, &info);
  if (FAILED(hr)) return hr;
  // Borrows the cached pointer, which stays alive until the destructor.
  return info->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

HRESULT CNet::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                     UINT* puArgErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* info = nullptr;
  const HRESULT hr = TypeInfo(lcid, &info);
  if (FAILED(hr)) return hr;
  // ITypeInfo::Invoke checks argument count and types against the library and then calls Open,
  // Send or Close on this INet.
  return info->Invoke(static_cast<INet*>(this), dispIdMember, wFlags, pDispParams,
                      pVarResult, pExcepInfo, puArgErr);
}

HRESULT CNet::TypeInfo(LCID lcid, ITypeInfo** info) {
  // A failed load leaves m_typeInfo null, so the next call tries again.
  if (m_typeInfo == nullptr) {
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadRegTypeLib(LIBID_TILLWIRELib, 1, 0, lcid, &lib);
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(IID_INet, &m_typeInfo);
    lib->Release();
    if (FAILED(hr)) return hr;
  }
  *info = m_typeInfo;
  return S_OK;
}

HRESULT CNet::Open(BSTR ip_address, ULONG port) {
  // Close takes m_lock itself and std::mutex is not recursive, so it must run before the guard.
  Close();
  std::lock_guard<std::mutex> guard(m_lock);
  try {
    m_client = std::make_shared<CTcpClient>();
    const std::string host = platform::BstrToAnsi(ip_address);
    // Only the low 16 bits of the port reach the socket.
    m_client->Start(host.c_str(), static_cast<int>(port), -1);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CNet::Send(BSTR str) {
  std::lock_guard<std::mutex> guard(m_lock);
  // With no client the text is dropped, still with S_OK.
  if (!m_client) return S_OK;
  try {
    m_client->Send(platform::BstrToAnsi(str).c_str());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CNet::Close() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_client) {
    // Stop runs under the lock, so a concurrent Send or Open waits until the client's threads have
    // stopped; a second Close finds m_client null.
    m_client->Stop();
    m_client.reset();
  }
  return S_OK;
}
