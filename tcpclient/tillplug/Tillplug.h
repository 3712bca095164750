// The Tillplug control as containers see it: the ids of the type library
// TILLPLUGLib, its dispatch interfaces, the control and its property page,
// the control's ProgID and the DISPIDs of _DTillplug. Containers include
// this header; they do not link against the module (they create the
// control through COM and call it through IDispatch).
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_TILLPLUG_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_TILLPLUG_H_

#include "platform/com/Com.h"

// {E66D755D-15D9-4F70-BEBC-0315ED91D422}
inline constexpr GUID LIBID_TILLPLUGLib = {
    0xE66D755D, 0x15D9, 0x4F70, {0xBE, 0xBC, 0x03, 0x15, 0xED, 0x91, 0xD4, 0x22}};
// {067C7E99-9254-4F14-B0B2-F23F57BB7F1A}
inline constexpr IID DIID__DTillplug = {
    0x067C7E99, 0x9254, 0x4F14, {0xB0, 0xB2, 0xF2, 0x3F, 0x57, 0xBB, 0x7F, 0x1A}};
// {E5990179-3413-4A5C-B285-01D7521F33DF}
inline constexpr IID DIID__DTillplugEvents = {
    0xE5990179, 0x3413, 0x4A5C, {0xB2, 0x85, 0x01, 0xD7, 0x52, 0x1F, 0x33, 0xDF}};
// {8FCFBE8F-0DDD-41DB-BC78-47147415CF9A}
inline constexpr CLSID CLSID_Tillplug = {
    0x8FCFBE8F, 0x0DDD, 0x41DB, {0xBC, 0x78, 0x47, 0x14, 0x74, 0x15, 0xCF, 0x9A}};
// {1E989072-B991-4E11-A6C6-B1F048A62BD1}
inline constexpr CLSID CLSID_TillplugPropPage = {
    0x1E989072, 0xB991, 0x4E11, {0xA6, 0xC6, 0xB1, 0xF0, 0x48, 0xA6, 0x2B, 0xD1}};

inline constexpr char kTillplugProgId[] = "TILLPLUG.TillplugCtrl.1";
inline constexpr char kTillplugPropPageProgId[] = "TILLPLUG.TillplugPropPage.1";

// _DTillplug: Open(BSTR ip_address, long port), long Send(BSTR str),
// long Close(), AboutBox(). Send and Close always return 0.
inline constexpr DISPID DISPID_TILLPLUG_OPEN = 1;
inline constexpr DISPID DISPID_TILLPLUG_SEND = 2;
inline constexpr DISPID DISPID_TILLPLUG_CLOSE = 3;
inline constexpr DISPID DISPID_ABOUTBOX = -552;

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_TILLPLUG_H_
