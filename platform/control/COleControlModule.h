// COleControlModule is the module object of a control module: one static
// instance per module, whose InitInstance runs when the module is loaded
// and ExitInstance when it is unloaded (the derived class calls them from
// its constructor and destructor). The base does nothing in either.
#ifndef POSBRIDGE_PLATFORM_CONTROL_COLECONTROLMODULE_H_
#define POSBRIDGE_PLATFORM_CONTROL_COLECONTROLMODULE_H_

#include "platform/WinTypes.h"

class COleControlModule {
 public:
  COleControlModule() = default;
  virtual ~COleControlModule() = default;

  COleControlModule(const COleControlModule&) = delete;
  COleControlModule& operator=(const COleControlModule&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
};

#endif  // POSBRIDGE_PLATFORM_CONTROL_COLECONTROLMODULE_H_
