/*
 * Defines the library's one module object; constructing it zeroes the lock count and records the
 * library's path.
 */
#include "tcpclient/tillwire/CTillwireApp.h"

CTillwireApp theApp;

CTillwireApp::CTillwireApp() { InitInstance(); }

CTillwireApp::~CTillwireApp() { ExitInstance(); }

void CTillwireApp::InitInstance() {
  m_lockCount = 0;
  m_modulePath = platform::ModulePathOf(&theApp);
}

void CTillwireApp::ExitInstance() {}
