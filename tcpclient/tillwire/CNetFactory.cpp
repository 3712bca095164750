/*
 * Serves Net objects through IClassFactory. The factory keeps no count of its own: AddRef, Release
 * and LockServer each move the module lock, and CreateInstance leaves every rule on aggregation
 * and interfaces to CNet::Create.
 */
#include "tcpclient/tillwire/CNetFactory.h"

#include "tcpclient/tillwire/CNet.h"
#include "tcpclient/tillwire/CTillwireApp.h"

HRESULT CNetFactory::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  *ppvObject = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

// Returns the module's lock count; Release never deletes, since the factory is a static object.
ULONG CNetFactory::AddRef() { return static_cast<ULONG>(theApp.Lock()); }

ULONG CNetFactory::Release() { return static_cast<ULONG>(theApp.Unlock()); }

HRESULT CNetFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
  return CNet::Create(pUnkOuter, riid, ppvObject);
}

HRESULT CNetFactory::LockServer(BOOL fLock) {
  if (fLock) {
    theApp.Lock();
  } else {
    theApp.Unlock();
  }
  return S_OK;
}
