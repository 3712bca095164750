/*
 * Keeps the module's factories in a singly linked list headed by g_firstFactory, newest first, and
 * one atomic lock count that factory references, LockServer calls and live objects all share.
 * GetClassObject searches the list by class id, UpdateRegistryAll walks it for registration, and
 * AfxDllCanUnloadNow answers S_OK only when the count is zero.
 */
#include "platform/control/COleObjectFactory.h"

#include <atomic>

namespace {

// Both are constant-initialised, so factories constructed during static
// initialisation of the module find them ready.
constinit COleObjectFactory* g_firstFactory = nullptr;
constinit std::atomic<LONG> g_lockCount{0};

}  // namespace

COleObjectFactory::COleObjectFactory(REFCLSID clsid, const char* progId, Creator creator)
    : m_clsid(clsid), m_lpszProgID(progId), m_creator(creator), m_next(g_firstFactory) {
  // Pushes onto the front, after m_next took the old head in the initialiser, so the list runs
  // from the last constructed factory to the first.
  g_firstFactory = this;
}

COleObjectFactory::~COleObjectFactory() {
  // Walks the links by address, so unlinking the head and unlinking a later factory are the same
  // assignment; a factory not found leaves the list unchanged.
  for (COleObjectFactory** link = &g_firstFactory; *link != nullptr; link = &(*link)->m_next) {
    if (*link == this) {
      *link = m_next;
      break;
    }
  }
}

HRESULT COleObjectFactory::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  *ppvObject = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

// A static object: references only hold the module.
ULONG COleObjectFactory::AddRef() { return static_cast<ULONG>(++g_lockCount); }

// Never deletes, since the factory is static: only the module count falls, and the value returned
// is that count, not a per-factory one.
ULONG COleObjectFactory::Release() { return static_cast<ULONG>(--g_lockCount); }

HRESULT COleObjectFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  return m_creator(riid, ppvObject);
}

HRESULT COleObjectFactory::LockServer(BOOL fLock) {
  if (fLock) {
    AfxOleLockApp();
  } else {
    AfxOleUnlockApp();
  }
  return S_OK;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
  BOOL all = TRUE;
  for (COleObjectFactory* factory = g_firstFactory; factory != nullptr;
       factory = factory->m_next) {
    if (factory->UpdateRegistry(bRegister)) continue;
    all = FALSE;
    // Registering stops at the first failure so later factories are not written; unregistering
    // keeps going, so with A, B, C and a failure at B, C is still tried and FALSE is returned.
    if (bRegister) break;
  }
  return all;
}

void AfxOleLockApp() { ++g_lockCount; }

void AfxOleUnlockApp() { --g_lockCount; }

BOOL AfxOleCanExitApp() { return g_lockCount.load() == 0; }

HRESULT COleObjectFactory::GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  for (COleObjectFactory* factory = g_firstFactory; factory != nullptr;
       factory = factory->m_next) {
    // The first match answers, which among duplicate ids is the last constructed factory.
    if (factory->m_clsid == rclsid) return factory->QueryInterface(riid, ppv);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return COleObjectFactory::GetClassObject(rclsid, riid, ppv);
}

HRESULT AfxDllCanUnloadNow() { return AfxOleCanExitApp() ? S_OK : S_FALSE; }

const std::string& AfxGetModulePath() {
  static const char anchor = 0;
  // A static inside this module lies in this module's image, so the path is that of the module
  // linked with this code; it is computed once, on the first call.
  static const std::string path = platform::ModulePathOf(&anchor);
  return path;
}
