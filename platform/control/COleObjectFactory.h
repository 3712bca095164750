// COleObjectFactory is the class factory of one class of a component
// module, and the module's bookkeeping of what keeps it loaded.
//
// Each factory is a static object of the module; constructing it enters it
// in the module's list, through which DllGetClassObject finds a class and
// DllRegisterServer / DllUnregisterServer reach every class's
// UpdateRegistry. A factory does not aggregate (CLASS_E_NOAGGREGATION).
//
// The module's lock count (AfxOleLockApp / AfxOleUnlockApp) counts live
// objects, references held on factories and LockServer(TRUE) calls; the
// module may be unloaded (AfxDllCanUnloadNow: S_OK) only at zero. All of it
// lives in the module's own copy of this code, so each component module
// keeps its own list and count.
#ifndef POSBRIDGE_PLATFORM_CONTROL_COLEOBJECTFACTORY_H_
#define POSBRIDGE_PLATFORM_CONTROL_COLEOBJECTFACTORY_H_

#include <string>

#include "platform/com/Com.h"

class COleObjectFactory : public IClassFactory {
 public:
  // Makes a new object and asks it for riid; the object holds a lock on
  // the module while it lives.
  using Creator = HRESULT (*)(REFIID riid, void** ppv);

  COleObjectFactory(REFCLSID clsid, const char* progId, Creator creator);
  virtual ~COleObjectFactory();

  COleObjectFactory(const COleObjectFactory&) = delete;
  COleObjectFactory& operator=(const COleObjectFactory&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
  HRESULT LockServer(BOOL fLock) override;

  // Writes (TRUE) or removes (FALSE) the class's registry entries.
  virtual BOOL UpdateRegistry(BOOL bRegister) = 0;

  // Every factory of the module: registering stops at the first failure,
  // unregistering goes on and reports whether all succeeded.
  static BOOL UpdateRegistryAll(BOOL bRegister);
  // The factory of rclsid, asked for riid; CLASS_E_CLASSNOTAVAILABLE.
  static HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

  const CLSID& m_clsid;
  const char* const m_lpszProgID;

 private:
  Creator m_creator;
  COleObjectFactory* m_next;
};

void AfxOleLockApp();
void AfxOleUnlockApp();
// True when nothing holds the module.
BOOL AfxOleCanExitApp();

// The module's DllGetClassObject and DllCanUnloadNow.
HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT AfxDllCanUnloadNow();

// The full path of the module this code is linked into.
const std::string& AfxGetModulePath();

#endif  // POSBRIDGE_PLATFORM_CONTROL_COLEOBJECTFACTORY_H_
