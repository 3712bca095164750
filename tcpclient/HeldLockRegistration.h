// For the tests of both COM components: a registration and an
// unregistration while another program holds the lock of HKEY_CLASSES_ROOT.
#ifndef POSBRIDGE_TCPCLIENT_HELDLOCKREGISTRATION_H_
#define POSBRIDGE_TCPCLIENT_HELDLOCKREGISTRATION_H_

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testsupport/FileBytes.h"
#include "testsupport/LockHolder.h"
#include "testsupport/RunCommand.h"

namespace comtest {

// Runs regsvr32 with `library` registered in `registry_dir`, while another
// program holds the lock of HKEY_CLASSES_ROOT there, to register it again
// and to unregister it, and checks that each gives up within 10 s with
// exit status 5 and `return_code` ("0x800703f5"), says once that the lock
// is held, and leaves the hive as it was.
inline void ExpectRegsvr32GivesUpOnAHeldLock(const std::string& registry_dir, const std::string& regsvr32,
                                             const std::string& library, const std::string& return_code) {
  // A registration or an unregistration waits for the lock 5 s in all.
  constexpr std::chrono::seconds kGivesUpWithin{10};
  std::string output;
  ASSERT_EQ(testsupport::RunCommand(regsvr32 + " /s " + library, &output), 0) << output;
  const std::string hive = registry_dir + "/HKEY_CLASSES_ROOT.reg";
  const std::string before = testsupport::FileBytes(hive);
  for (const char* options : {"", "/u "}) {
    SCOPED_TRACE(options);
    testsupport::LockHolder holder(hive + ".lock");
    ASSERT_TRUE(holder.held()) << holder.error();
    EXPECT_EQ(testsupport::RunCommand(regsvr32 + " " + options + library, &output, kGivesUpWithin), 5)
        << output;
    EXPECT_NE(output.find("Return code was: " + return_code), std::string::npos) << output;
    const std::string held = "is held by another program";
    EXPECT_NE(output.find(held), std::string::npos) << output;
    EXPECT_EQ(output.find(held), output.rfind(held)) << output;
    EXPECT_EQ(testsupport::FileBytes(hive), before);
  }
}

}  // namespace comtest

#endif  // POSBRIDGE_TCPCLIENT_HELDLOCKREGISTRATION_H_
