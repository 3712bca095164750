/*
 * Loads the Tillplug module through comtest::LoadModule, which fills dll_ with its exports, and
 * requires all four self-registration and class-object exports in SetUp. CreateControl goes
 * through the module's class factory, and OpenLocal and WaitUntilSending call the control by name
 * through IDispatch.
 */
#include "tcpclient/tillplug/TillplugFixture.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "tcpclient/tillplug/Tillplug.h"

using comtest::CallByName;

void TillplugFixture::SetUp() {
  std::string error;
  library_ = comtest::LoadModule(TILLPLUG_LIBRARY, &dll_, &error);
  ASSERT_NE(library_, nullptr) << error;
  ASSERT_TRUE(dll_.get_class_object && dll_.can_unload_now && dll_.register_server &&
              dll_.unregister_server);
}

void TillplugFixture::TearDown() {
  // library_ stays null when loading failed, and the failed assertion in SetUp still lets TearDown
  // run.
  if (library_ != nullptr) dlclose(library_);
}

IDispatch* TillplugFixture::CreateControl() {
  IClassFactory* factory = nullptr;
  EXPECT_EQ(dll_.get_class_object(CLSID_Tillplug, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
            S_OK);
  // On failure the EXPECT above has already recorded the error; callers get null.
  if (factory == nullptr) return nullptr;
  IDispatch* control = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)),
            S_OK);
  // Only the factory is released; the control's single reference goes to the caller.
  factory->Release();
  return control;
}

HRESULT TillplugFixture::OpenLocal(IDispatch* control, int port) {
  return CallByName(control, u"Open", {comtest::Text(u"127.0.0.1"), comtest::Number(port)});
}

bool TillplugFixture::WaitUntilSending(IDispatch* control, LoopbackPeer& peer) {
  // The peer has 5000 ms to accept a connection; without one, false is returned before anything is
  // sent.
  if (!peer.Accept(5000)) return false;
  return peer.WaitUntilReceiving(
      [&](const char* text) {
        // Widens each byte to one char16_t, which keeps the text only while it is ASCII.
        const std::u16string wide(text, text + std::strlen(text));  // ASCII
        CallByName(control, u"Send", {comtest::Text(wide.c_str())});
      },
      5000);
}
