// RegistrationAdvice: the commands a user is given to register a component
// library (regsvr32), and what they are told where they may not write the
// registry that holds HKEY_CLASSES_ROOT: the machine registry
// (/var/lib/posbridge/registry), which only root may write, unless
// POSBRIDGE_REGISTRY_DIR names another folder. Used by regsvr32, when a
// registration fails, and by the host programs, when a class is not
// registered.
#ifndef POSBRIDGE_PLATFORM_COM_REGISTRATIONADVICE_H_
#define POSBRIDGE_PLATFORM_COM_REGISTRATIONADVICE_H_

#include <string>
#include <vector>

namespace platform {

// The registry folder that holds HKEY_CLASSES_ROOT now.
std::string ClassesRootFolder();

// Why this user may not write HKEY_CLASSES_ROOT where it is now
// ("/var/lib: Permission denied"); empty when they may.
std::string ClassesRootRefusal();

// The running program's file, for a command line that starts it again;
// `name` where it cannot be found.
std::string ThisProgram(const std::string& name);

// `words` as one command line for the shell, each quoted where it must be.
std::string CommandLine(const std::vector<std::string>& words);

// `command` (a command line) run with the registry in `folder`:
// "POSBRIDGE_REGISTRY_DIR=<folder> <command>".
std::string InRegistryFolder(const std::string& folder, const std::string& command);

// What a user is told whom `refusal` keeps from writing HKEY_CLASSES_ROOT,
// for the regsvr32 command line `regsvr32`:
//
//   HKEY_CLASSES_ROOT is kept in <folder>, which this user may not write
//   (<refusal>). Run this as root:
//   sudo <regsvr32>
//   or with a registry folder of your own, and start <whom> with that folder too:
//   POSBRIDGE_REGISTRY_DIR=<own folder> <regsvr32>
//   POSBRIDGE_REGISTRY_DIR=<own folder> <start>
//
// (the first two lines as one). The folder of one's own is the user hive's
// (HiveStore::UserFolder). sudo keeps a POSBRIDGE_REGISTRY_DIR that is set
// through env. Root itself is told "Use a registry folder of your own
// instead" in place of the sudo lines. The last line only when `start`,
// the command line that starts the program again, is given.
std::string RegistrationRefusedText(const std::string& regsvr32, const std::string& refusal,
                                    const std::string& whom, const std::string& start);

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_COM_REGISTRATIONADVICE_H_
