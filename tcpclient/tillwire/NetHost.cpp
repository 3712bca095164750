// tillwire_host PORT: an outside host program of the Tillwire component.
//
// Creates Net by its ProgID "Tillwire.Net", opens it to 127.0.0.1:PORT
// through IDispatch, then, until its standard input ends, sends "D;"
// through IDispatch::Invoke and "V;" through the INet table every 50 ms.
// At the end it closes twice (both ways), releases everything and prints
// "ok", or the first call that failed with its HRESULT (exit status 1).
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/com/Com.h"
#include "platform/com/OleAuto.h"
#include "tcpclient/tillwire/INet.h"

namespace {

bool Check(const char* what, HRESULT hr) {
  if (SUCCEEDED(hr)) return true;
  std::printf("%s failed: 0x%08x\n", what, static_cast<unsigned>(hr));
  return false;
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

bool InputEnded() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 50) <= 0) return false;
  char buffer[64];
  return read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tillwire_host PORT\n");
    return 2;
  }
  const long port = std::strtol(argv[1], nullptr, 10);
  CoInitialize(nullptr);

  CLSID clsid;
  IDispatch* dispatch = nullptr;
  INet* net = nullptr;
  bool ok = Check("CLSIDFromProgID", CLSIDFromProgID(u"Tillwire.Net", &clsid)) &&
            Check("CoCreateInstance",
                  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&dispatch))) &&
            Check("QueryInterface(INet)",
                  dispatch->QueryInterface(IID_INet, reinterpret_cast<void**>(&net)));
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
