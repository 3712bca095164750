/*
 * Implements the fixture's steps. SetUp loads the library through comtest::LoadModule and keeps
 * its four exported entry points for CreateNet and the tests, and TearDown unloads it. CreateNet
 * makes a Net through the class factory. The IDispatch, VARIANT and registry helpers pass straight
 * through to comtest.
 */
#include "tcpclient/tillwire/TillwireFixture.h"

#include <dlfcn.h>

#include <utility>

#include "platform/com/OleAuto.h"
#include "tcpclient/ComTestSupport.h"

void TillwireFixture::SetUp() {
  std::string error;
  comtest::ModuleExports exports;
  library_ = comtest::LoadModule(TILLWIRE_LIBRARY, &exports, &error);
  // ASSERT_NE returns from SetUp on failure, leaving the export fields null. TearDown skips
  // dlclose only when library_ is null.
  ASSERT_NE(library_, nullptr) << error;
  get_class_object_ = exports.get_class_object;
  can_unload_now_ = exports.can_unload_now;
  register_server_ = exports.register_server;
  unregister_server_ = exports.unregister_server;
  ASSERT_TRUE(get_class_object_ && can_unload_now_ && register_server_ && unregister_server_);
}

void TillwireFixture::TearDown() {
  if (library_ != nullptr) dlclose(library_);
}

INet* TillwireFixture::CreateNet() {
  IClassFactory* factory = nullptr;
  EXPECT_EQ(get_class_object_(CLSID_Net, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory)),
            S_OK);
  // EXPECT_EQ records a failure but continues, so a missing factory gives the caller null.
  if (factory == nullptr) return nullptr;
  INet* net = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_INet, reinterpret_cast<void**>(&net)), S_OK);
  // The factory is released once the instance exists; the returned Net's reference is the caller's
  // to release.
  factory->Release();
  return net;
}

std::set<std::string> TillwireFixture::DumpClassesRoot() { return comtest::DumpClassesRoot(); }

HRESULT TillwireFixture::CallByName(IDispatch* object, const char16_t* name,
                                    std::vector<VARIANT> args, UINT* arg_err) {
  return comtest::CallByName(object, name, std::move(args), arg_err);
}

VARIANT TillwireFixture::Text(const char16_t* text) { return comtest::Text(text); }

VARIANT TillwireFixture::Number(LONG value) { return comtest::Number(value); }

bool TillwireFixture::WaitUntilSending(INet* net, LoopbackPeer& peer) {
  // Accepting and receiving each wait up to 5000 ms; a peer that never connects gives false with
  // nothing sent.
  if (!peer.Accept(5000)) return false;
  return peer.WaitUntilReceiving(
      [&](const char* text) {
        BSTR bstr = platform::AnsiToBstr(text);
        net->Send(bstr);
        SysFreeString(bstr);
      },
      5000);
}
