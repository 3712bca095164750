// The fixture of the Tillplug tests: a registry of its own in a fresh
// temporary folder for every test, the module loaded as a container loads
// it, and helpers to create the control and call it through IDispatch.
#ifndef POSBRIDGE_TCPCLIENT_TILLPLUG_TILLPLUGFIXTURE_H_
#define POSBRIDGE_TCPCLIENT_TILLPLUG_TILLPLUGFIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "platform/com/Com.h"
#include "platform/com/OleAuto.h"
#include "testsupport/TempRegistryDir.h"
#include "tcpclient/ComTestSupport.h"
#include "tcpclient/LoopbackPeer.h"

class TillplugFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new control through the module's class factory, as its IDispatch.
  IDispatch* CreateControl();
  // The object's interface riid (the reference belongs to the caller).
  template <typename Interface>
  static Interface* Query(IUnknown* object, REFIID riid) {
    void* answer = nullptr;
    EXPECT_EQ(object->QueryInterface(riid, &answer), S_OK);
    return static_cast<Interface*>(answer);
  }

  // Opens the control to 127.0.0.1:port through Invoke.
  static HRESULT OpenLocal(IDispatch* control, int port);
  // Sends "w;" through Invoke until the peer has a connection and gets
  // one, then reads through a marker sent after it: texts sent afterwards
  // all arrive, and nothing sent before is left unread.
  static bool WaitUntilSending(IDispatch* control, LoopbackPeer& peer);

  testsupport::TempRegistryDir registry_;
  const std::string registry_dir_ = registry_.path().string();
  void* library_ = nullptr;
  comtest::ModuleExports dll_;
};

#endif  // POSBRIDGE_TCPCLIENT_TILLPLUG_TILLPLUGFIXTURE_H_
