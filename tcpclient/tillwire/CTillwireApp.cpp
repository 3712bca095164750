#include "tcpclient/tillwire/CTillwireApp.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

CTillwireApp theApp;

CTillwireApp::CTillwireApp() { InitInstance(); }

CTillwireApp::~CTillwireApp() { ExitInstance(); }

void CTillwireApp::InitInstance() {
  m_lockCount = 0;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&theApp), &info) == 0 || info.dli_fname == nullptr) {
    return;
  }
  char resolved[PATH_MAX];
  m_modulePath = realpath(info.dli_fname, resolved) != nullptr ? resolved : info.dli_fname;
}

void CTillwireApp::ExitInstance() {}
