// tillwire_host PORT: an outside host program of the Tillwire component.
//
// Creates Net by its ProgID "Tillwire.Net", opens it to 127.0.0.1:PORT
// through IDispatch, then, until its standard input ends, sends "D;"
// through IDispatch::Invoke and "V;" through the INet table every 50 ms.
// At the end it closes twice (both ways), releases everything and prints
// "ok"; or it says on standard error which call failed, with the HRESULT
// and its name (exit status 1), and, when Net is not registered, the
// command that registers it in the registry folder in use, or, where this
// user may not write that folder, the ways they may register it (as root,
// or in a registry folder of their own, with which this host is then
// started too). Anything but one port (1 to 65535) prints the usage line
// (exit status 2).
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file/FileSizeSignal.h"
#include "platform/com/Com.h"
#include "platform/com/OleAuto.h"
#include "platform/com/RegistrationAdvice.h"
#include "tcpclient/HostMessages.h"
#include "tcpclient/tillwire/INet.h"

namespace {

constexpr char16_t kProgId[] = u"Tillwire.Net";

bool Check(const std::string& what, HRESULT hr) {
  if (SUCCEEDED(hr)) return true;
  std::fprintf(stderr, "%s failed: %s\n", what.c_str(), HResultText(hr).c_str());
  return false;
}

// Says how to register Net so that this host, started again as it was
// (with `port`), finds it.
void SayHowToRegister(const char* port) {
  const std::string start = platform::CommandLine({platform::ThisProgram("tillwire_host"), port});
  std::fprintf(stderr, "%s\n",
               NotRegisteredAdvice(platform::OleStrToAnsi(kProgId), "tillwire_host", start,
                                   TILLWIRE_REGSVR32, TILLWIRE_MODULE)
                   .c_str());
}

// Creates Net by its ProgID, asking for IDispatch.
HRESULT CreateNet(IDispatch** dispatch) {
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(kProgId, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(dispatch));
}

// Calls a method by name through IDispatch; args are given first to last.
HRESULT CallByName(IDispatch* object, const char16_t* name, VARIANT* args, UINT count) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  VARIANT reversed[2];
  for (UINT i = 0; i < count; ++i) reversed[i] = args[count - 1 - i];
  DISPPARAMS params = {reversed, nullptr, count, 0};
  return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                        nullptr, nullptr, nullptr);
}

constexpr long kMaxPort = 65535;

// The port in text: decimal digits only, 1 to 65535.
bool ParsePort(const char* text, long* port) {
  if (!std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  *port = std::strtol(text, &end, 10);
  return *end == '\0' && errno == 0 && *port >= 1 && *port <= kMaxPort;
}

bool InputEnded() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 50) <= 0) return false;
  char buffer[64];
  return read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::IgnoreFileSizeSignal();
  long port = 0;
  if (argc != 2 || !ParsePort(argv[1], &port)) {
    std::fprintf(stderr, "usage: tillwire_host PORT (1-65535)\n");
    return 2;
  }
  CoInitialize(nullptr);

  IDispatch* dispatch = nullptr;
  INet* net = nullptr;
  const HRESULT created = CreateNet(&dispatch);
  bool ok = Check("Create " + platform::OleStrToAnsi(kProgId), created) &&
            Check("QueryInterface(INet)",
                  dispatch->QueryInterface(IID_INet, reinterpret_cast<void**>(&net)));
  if (created == REGDB_E_CLASSNOTREG) SayHowToRegister(argv[1]);
  if (ok) {
    VARIANT open_args[2];
    VariantInit(&open_args[0]);
    open_args[0].vt = VT_BSTR;
    open_args[0].bstrVal = SysAllocString(u"127.0.0.1");
    VariantInit(&open_args[1]);
    open_args[1].vt = VT_I4;  // as scripts pass numbers
    open_args[1].lVal = static_cast<LONG>(port);
    ok = Check("Invoke(Open)", CallByName(dispatch, u"Open", open_args, 2));
    VariantClear(&open_args[0]);
  }
  BSTR by_dispatch = SysAllocString(u"D;");
  BSTR by_table = SysAllocString(u"V;");
  while (ok && !InputEnded()) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = by_dispatch;
    ok = Check("Invoke(Send)", CallByName(dispatch, u"Send", &text, 1)) &&
         Check("INet::Send", net->Send(by_table));
  }
  SysFreeString(by_dispatch);
  SysFreeString(by_table);
  if (ok) {
    ok = Check("Invoke(Close)", CallByName(dispatch, u"Close", nullptr, 0)) &&
         Check("INet::Close", net->Close());
  }
  if (net != nullptr) net->Release();
  if (dispatch != nullptr) dispatch->Release();
  CoUninitialize();
  if (ok) std::printf("ok\n");
  return ok ? 0 : 1;
}
