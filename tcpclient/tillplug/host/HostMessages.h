// Texts of tillplug_host that say more than "failed": error codes with
// their names beside the hex, and the command that registers a control in
// the registry folder in use.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_HOSTMESSAGES_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_HOSTMESSAGES_H_

#include <string>

#include "platform/com/Com.h"

// "REGDB_E_CLASSNOTREG" for each HRESULT the platform defines; null for
// any other code.
const char* HResultName(HRESULT hr);

// "0x80040154 (REGDB_E_CLASSNOTREG)"; the hex alone for a code without a
// name.
std::string HResultText(HRESULT hr);

// The shell command that registers the control module `module` with the
// regsvr32 program `regsvr32` in the folder that holds HKEY_CLASSES_ROOT
// now (named through POSBRIDGE_REGISTRY_DIR), each word quoted where the
// shell needs it.
std::string RegisterCommand(const std::string& regsvr32, const std::string& module);

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_HOST_HOSTMESSAGES_H_
