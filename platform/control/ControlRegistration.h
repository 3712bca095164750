// The registry entries of a control module, as the control framework
// writes them under HKEY_CLASSES_ROOT ({clsid} and {libid} in braces):
//
//   <ProgID>                          = type name
//     CLSID                           = {clsid}
//   CLSID\{clsid}                     = type name
//     ProgID                          = <ProgID>
//     InprocServer32                  = module path  [ThreadingModel = Apartment]
//     ToolboxBitmap32                 = "<module path>, <bitmap id>"
//     MiscStatus                      = "0"
//       1                             = misc status in decimal (content aspect)
//     Control                         (empty)
//     TypeLib                         = {libid}
//     Version                         = "<major>.<minor>"
//
// and for a property page CLSID\{clsid} = type name with InprocServer32 =
// module path. A class key and a ProgID key are replaced whole when
// registered, and removed whole (with everything below them) when
// unregistered; the CLSID key itself stays. The type library is
// registered from the module (platform/com/TypeLib.h). Each call is TRUE on
// success; on FALSE, what the call wrote is removed again.
#ifndef POSBRIDGE_PLATFORM_CONTROL_CONTROLREGISTRATION_H_
#define POSBRIDGE_PLATFORM_CONTROL_CONTROLREGISTRATION_H_

#include <string>

#include "platform/com/Com.h"

// Registration flags.
inline constexpr int afxRegDefault = 0x0000;
inline constexpr int afxRegApartmentThreading = 0x0002;

BOOL AfxOleRegisterControlClass(const std::string& modulePath, REFCLSID clsid,
                                const char* progId, const char* typeName, int bitmapId,
                                int regFlags, DWORD miscStatus, REFGUID tlid, WORD verMajor,
                                WORD verMinor);

BOOL AfxOleRegisterPropertyPageClass(const std::string& modulePath, REFCLSID clsid,
                                     const char* typeName, int regFlags);

// Removes the class key and, when progId is not null, the ProgID key.
BOOL AfxOleUnregisterClass(REFCLSID clsid, const char* progId);

// Registers the type library the module carries; its id must be tlid.
BOOL AfxOleRegisterTypeLib(const std::string& modulePath, REFGUID tlid);
BOOL AfxOleUnregisterTypeLib(REFGUID tlid, WORD verMajor, WORD verMinor, LCID lcid);

#endif  // POSBRIDGE_PLATFORM_CONTROL_CONTROLREGISTRATION_H_
