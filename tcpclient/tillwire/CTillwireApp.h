// The module object of the Tillwire library: one per loaded library. It
// counts the module's locks (live objects, outstanding class factory
// references and LockServer calls), which decide DllCanUnloadNow, and knows
// the library's own path for its registration.
#ifndef POSBRIDGE_TCPCLIENT_TILLWIRE_CTILLWIREAPP_H_
#define POSBRIDGE_TCPCLIENT_TILLWIRE_CTILLWIREAPP_H_

#include <atomic>
#include <string>

#include "platform/com/Com.h"

class CTillwireApp {
 public:
  CTillwireApp();   // InitInstance
  ~CTillwireApp();  // ExitInstance

  CTillwireApp(const CTillwireApp&) = delete;
  CTillwireApp& operator=(const CTillwireApp&) = delete;

  // Prepares the COM module: no locks yet, the library's path known.
  void InitInstance();
  void ExitInstance();

  LONG Lock() { return ++m_lockCount; }
  LONG Unlock() { return --m_lockCount; }
  LONG GetLockCount() const { return m_lockCount.load(); }

  // The full path of the loaded library file.
  const std::string& ModulePath() const { return m_modulePath; }

 private:
  std::atomic<LONG> m_lockCount{0};
  std::string m_modulePath;
};

// The library's one module object.
extern CTillwireApp theApp;

#endif  // POSBRIDGE_TCPCLIENT_TILLWIRE_CTILLWIREAPP_H_
