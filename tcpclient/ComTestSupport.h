// Helpers shared by the tests of the COM components: the registry as a set
// of lines, calls by name through IDispatch, VARIANT arguments, and
// running a command line.
#ifndef POSBRIDGE_TCPCLIENT_COMTESTSUPPORT_H_
#define POSBRIDGE_TCPCLIENT_COMTESTSUPPORT_H_

#include <set>
#include <string>
#include <vector>

#include "testsupport/RunCommand.h"
#include "platform/com/Com.h"
#include "platform/com/OleAuto.h"

namespace comtest {

// The four exports of a COM component library.
struct ModuleExports {
  DllGetClassObjectFunction get_class_object = nullptr;
  DllExportFunction can_unload_now = nullptr;
  DllExportFunction register_server = nullptr;
  DllExportFunction unregister_server = nullptr;
};

// dlopen()s the library as a host loads it and finds its exports; the
// handle (null on failure, with the reason in *error).
void* LoadModule(const char* path, ModuleExports* exports, std::string* error);

// Every key ("K path") and value ("V path\name=text") under
// HKEY_CLASSES_ROOT.
std::set<std::string> DumpClassesRoot();

// Writes keys of other components under HKEY_CLASSES_ROOT (a ProgID, a
// class, a type library and an interface) that a component's registration
// must leave alone; false when one cannot be written.
bool RegisterNeighbours();

// Calls method `name` through IDispatch with arguments given first to
// last; the VARIANTs are cleared afterwards. result may be null.
HRESULT CallByName(IDispatch* object, const char16_t* name, std::vector<VARIANT> args,
                   UINT* arg_err = nullptr, VARIANT* result = nullptr);
VARIANT Text(const char16_t* text);
VARIANT Number(LONG value);


// The canonical path of a file.
std::string RealPath(const std::string& path);

}  // namespace comtest

#endif  // POSBRIDGE_TCPCLIENT_COMTESTSUPPORT_H_
