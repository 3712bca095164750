// The fixture of the Tillwire tests: a registry of its own in a fresh
// temporary folder for every test (POSBRIDGE_REGISTRY_DIR), the library
// loaded as a host would load it, and helpers to create Net objects, call
// them through IDispatch and look at the registry.
#ifndef POSBRIDGE_TCPCLIENT_TILLWIRE_TILLWIREFIXTURE_H_
#define POSBRIDGE_TCPCLIENT_TILLWIRE_TILLWIREFIXTURE_H_

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/com/Com.h"
#include "platform/com/OleAuto.h"
#include "testsupport/TempRegistryDir.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/tillwire/INet.h"

class TillwireFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new Net through the library's class factory.
  INet* CreateNet();

  // Every key ("K path") and value ("V path\name=text") under
  // HKEY_CLASSES_ROOT.
  static std::set<std::string> DumpClassesRoot();

  // Calls method `name` through IDispatch with arguments given first to
  // last; the VARIANTs are cleared afterwards.
  static HRESULT CallByName(IDispatch* object, const char16_t* name,
                            std::vector<VARIANT> args, UINT* arg_err = nullptr);
  static VARIANT Text(const char16_t* text);
  static VARIANT Number(LONG value);

  // Sends "w;" until the peer has a connection and gets one, then reads
  // through a marker sent after it: texts sent afterwards all arrive, and
  // nothing sent before is left unread.
  static bool WaitUntilSending(INet* net, LoopbackPeer& peer);

  testsupport::TempRegistryDir registry_;
  const std::string registry_dir_ = registry_.path().string();
  void* library_ = nullptr;
  DllGetClassObjectFunction get_class_object_ = nullptr;
  DllExportFunction can_unload_now_ = nullptr;
  DllExportFunction register_server_ = nullptr;
  DllExportFunction unregister_server_ = nullptr;
};

#endif  // POSBRIDGE_TCPCLIENT_TILLWIRE_TILLWIREFIXTURE_H_
