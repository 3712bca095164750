// Texts of the host programs (tillwire_host, tillplug_host) that say more
// than "failed": error codes with their names beside the hex, and how to
// register a component so that the host finds it: the command for the
// registry folder in use, or, where this user may not write that folder,
// what they may run instead.
#ifndef POSBRIDGE_TCPCLIENT_HOSTMESSAGES_H_
#define POSBRIDGE_TCPCLIENT_HOSTMESSAGES_H_

#include <string>

#include "platform/com/Com.h"

// "REGDB_E_CLASSNOTREG" for each HRESULT the platform defines; null for
// any other code.
const char* HResultName(HRESULT hr);

// "0x80040154 (REGDB_E_CLASSNOTREG)"; the hex alone for a code without a
// name.
std::string HResultText(HRESULT hr);

// The shell command that registers the component library `module` with
// the regsvr32 program `regsvr32` in the folder that holds
// HKEY_CLASSES_ROOT now (named through POSBRIDGE_REGISTRY_DIR), each word
// quoted where the shell needs it.
std::string RegisterCommand(const std::string& regsvr32, const std::string& module);

// What a host says when the class it creates is not registered:
// "<what> is not registered. Register it, then start <program> again:\n"
// followed by the command.
std::string NotRegisteredText(const std::string& what, const std::string& program,
                              const std::string& command);

// What the host `program` says when the class `what` is not registered,
// for the component library `module` and the regsvr32 program `regsvr32`:
// NotRegisteredText with RegisterCommand where this user may write the
// registry folder in use; where not, "<what> is not registered. " and
// platform::RegistrationRefusedText (as root, or with a registry folder of
// their own, with which `start`, the command line that started the host,
// must be run too).
std::string NotRegisteredAdvice(const std::string& what, const std::string& program,
                                const std::string& start, const std::string& regsvr32,
                                const std::string& module);

#endif  // POSBRIDGE_TCPCLIENT_HOSTMESSAGES_H_
