/*
 * Defines the single module object; its start-up and shutdown only forward to the module base
 * class.
 */
#include "tcpclient/tillplug/CTillplugApp.h"

CTillplugApp theApp;

BOOL CTillplugApp::InitInstance() { return COleControlModule::InitInstance(); }

int CTillplugApp::ExitInstance() { return COleControlModule::ExitInstance(); }
