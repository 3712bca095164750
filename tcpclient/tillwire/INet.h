// The interface of the Tillwire component, as host programs see it: the
// dual interface INet of the coclass Net, and the ids of the type library
// TILLWIRELib, the class and the interface. Hosts include this header; they
// do not link against the library (they create Net through COM).
#ifndef POSBRIDGE_TCPCLIENT_TILLWIRE_INET_H_
#define POSBRIDGE_TCPCLIENT_TILLWIRE_INET_H_

#include "platform/com/Com.h"
#include "platform/com/OleAuto.h"

// {80621F65-B302-4BAB-A6C6-D10719A0A375}
inline constexpr GUID LIBID_TILLWIRELib = {
    0x80621F65, 0xB302, 0x4BAB, {0xA6, 0xC6, 0xD1, 0x07, 0x19, 0xA0, 0xA3, 0x75}};
// {33BD5576-BB54-4049-A281-780E2094E7EC}
inline constexpr CLSID CLSID_Net = {
    0x33BD5576, 0xBB54, 0x4049, {0xA2, 0x81, 0x78, 0x0E, 0x20, 0x94, 0xE7, 0xEC}};
// {EB765460-39D2-41EA-95C0-39EAF337A1D8}
inline constexpr IID IID_INet = {
    0xEB765460, 0x39D2, 0x41EA, {0x95, 0xC0, 0x39, 0xEA, 0xF3, 0x37, 0xA1, 0xD8}};

// DISPIDs of the methods.
inline constexpr DISPID DISPID_INET_OPEN = 1;
inline constexpr DISPID DISPID_INET_SEND = 2;
inline constexpr DISPID DISPID_INET_CLOSE = 3;

// A fire-and-forget sender to one TCP peer. Every method returns S_OK.
class INet : public IDispatch {
 public:
  // Ends any open connection, then connects to the peer (dotted IPv4
  // address or host name; the low 16 bits of port) and keeps reconnecting.
  virtual HRESULT Open(BSTR ip_address, ULONG port) = 0;
  // Hands the text, in the ANSI code page, to the open connection, if any.
  virtual HRESULT Send(BSTR str) = 0;
  // Ends the open connection, if any.
  virtual HRESULT Close() = 0;

 protected:
  ~INet() = default;
};

#endif  // POSBRIDGE_TCPCLIENT_TILLWIRE_INET_H_
