// The class factory of Net: one static object per library. Each reference
// to it, and each LockServer(TRUE), holds a lock on the module.
#ifndef POSBRIDGE_TCPCLIENT_TILLWIRE_CNETFACTORY_H_
#define POSBRIDGE_TCPCLIENT_TILLWIRE_CNETFACTORY_H_

#include "platform/com/Com.h"

class CNetFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override;
  HRESULT LockServer(BOOL fLock) override;
};

#endif  // POSBRIDGE_TCPCLIENT_TILLWIRE_CNETFACTORY_H_
