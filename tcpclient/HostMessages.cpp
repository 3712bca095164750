/*
 * Turns HRESULTs and registration problems into the hosts' messages. A table built with a
 * stringizing macro pairs each listed code with its own macro spelling. HResultText puts that name
 * beside the hex, and the register helpers build either a regsvr32 command for the registry folder
 * in use or, when platform::ClassesRootRefusal gives a reason, the refusal advice.
 */
#include "tcpclient/HostMessages.h"

#include <cstdio>
#include <string_view>

#include "platform/com/RegistrationAdvice.h"
#include "platform/control/OleCtl.h"
#include "platform/com/Stream.h"

namespace {

struct NamedCode {
  HRESULT code;
  const char* name;
};

// #code turns the macro name as written into text, so each entry pairs a value with its own
// spelling; the macro is undefined right after the table.
#define POS_NAMED_CODE(code) \
  NamedCode { code, #code }

// Searched linearly in this order, so if two names share a value, the one listed first is the one
// returned.
constexpr NamedCode kNamedCodes[] = {
    POS_NAMED_CODE(S_OK),
    POS_NAMED_CODE(S_FALSE),
    POS_NAMED_CODE(E_NOTIMPL),
    POS_NAMED_CODE(E_NOINTERFACE),
    POS_NAMED_CODE(E_POINTER),
    POS_NAMED_CODE(E_FAIL),
    POS_NAMED_CODE(E_UNEXPECTED),
    POS_NAMED_CODE(E_OUTOFMEMORY),
    POS_NAMED_CODE(E_INVALIDARG),
    POS_NAMED_CODE(CLASS_E_NOAGGREGATION),
    POS_NAMED_CODE(CLASS_E_CLASSNOTAVAILABLE),
    POS_NAMED_CODE(REGDB_E_CLASSNOTREG),
    POS_NAMED_CODE(REGDB_E_KEYMISSING),
    POS_NAMED_CODE(CO_E_CLASSSTRING),
    POS_NAMED_CODE(CO_E_DLLNOTFOUND),
    POS_NAMED_CODE(CO_E_ERRORINDLL),
    POS_NAMED_CODE(DISP_E_UNKNOWNINTERFACE),
    POS_NAMED_CODE(DISP_E_MEMBERNOTFOUND),
    POS_NAMED_CODE(DISP_E_PARAMNOTFOUND),
    POS_NAMED_CODE(DISP_E_TYPEMISMATCH),
    POS_NAMED_CODE(DISP_E_UNKNOWNNAME),
    POS_NAMED_CODE(DISP_E_NONAMEDARGS),
    POS_NAMED_CODE(DISP_E_BADVARTYPE),
    POS_NAMED_CODE(DISP_E_EXCEPTION),
    POS_NAMED_CODE(DISP_E_OVERFLOW),
    POS_NAMED_CODE(DISP_E_BADINDEX),
    POS_NAMED_CODE(DISP_E_BADPARAMCOUNT),
    POS_NAMED_CODE(DISP_E_PARAMNOTOPTIONAL),
    POS_NAMED_CODE(TYPE_E_REGISTRYACCESS),
    POS_NAMED_CODE(TYPE_E_LIBNOTREGISTERED),
    POS_NAMED_CODE(TYPE_E_ELEMENTNOTFOUND),
    POS_NAMED_CODE(TYPE_E_CANTLOADLIBRARY),
    POS_NAMED_CODE(OLE_S_USEREG),
    POS_NAMED_CODE(OLE_E_ADVISENOTSUPPORTED),
    POS_NAMED_CODE(OLE_E_NOCONNECTION),
    POS_NAMED_CODE(DV_E_DVASPECT),
    POS_NAMED_CODE(SELFREG_E_TYPELIB),
    POS_NAMED_CODE(SELFREG_E_CLASS),
    POS_NAMED_CODE(CTL_E_INVALIDPROPERTYVALUE),
    POS_NAMED_CODE(STG_E_INVALIDFUNCTION),
    POS_NAMED_CODE(STG_E_INVALIDPOINTER),
    POS_NAMED_CODE(STG_E_WRITEFAULT),
    POS_NAMED_CODE(STG_E_READFAULT),
    POS_NAMED_CODE(STG_E_INVALIDPARAMETER),
    POS_NAMED_CODE(STG_E_MEDIUMFULL),
};

#undef POS_NAMED_CODE

}  // namespace

// Returns a pointer to a string literal, valid for the whole program; null for any code not in the
// table.
const char* HResultName(HRESULT hr) {
  for (const NamedCode& named : kNamedCodes) {
    if (named.code == hr) return named.name;
  }
  return nullptr;
}

std::string HResultText(HRESULT hr) {
  char hex[16];
  // The cast prints a negative HRESULT as eight hex digits: REGDB_E_CLASSNOTREG gives
  // "0x80040154". The 16-byte buffer fits "0x", eight digits and the NUL. S_OK becomes "0x00000000
  // (S_OK)".
  std::snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(hr));
  const char* name = HResultName(hr);
  return name == nullptr ? std::string(hex) : std::string(hex) + " (" + name + ")";
}

std::string RegisterCommand(const std::string& regsvr32, const std::string& module) {
  // The regsvr32 and module words go through CommandLine first, then the result is wrapped for the
  // folder ClassesRootFolder returns.
  return platform::InRegistryFolder(platform::ClassesRootFolder(),
                                    platform::CommandLine({regsvr32, module}));
}

std::string NotRegisteredText(const std::string& what, const std::string& program,
                              const std::string& command) {
  return what + " is not registered. Register it, then start " + program + " again:\n" +
         command;
}

std::string NotRegisteredAdvice(const std::string& what, const std::string& program,
                                const std::string& start, const std::string& regsvr32,
                                const std::string& module) {
  // An empty refusal selects the plain register command. Any other text is passed on with the bare
  // command line, without the registry folder, and with `start`.
  const std::string refusal = platform::ClassesRootRefusal();
  if (refusal.empty()) return NotRegisteredText(what, program, RegisterCommand(regsvr32, module));
  return what + " is not registered. " +
         platform::RegistrationRefusedText(platform::CommandLine({regsvr32, module}), refusal,
                                           program, start);
}
