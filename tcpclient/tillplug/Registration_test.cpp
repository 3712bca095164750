/*
 * Checks how the Tillplug module registers and unregisters itself in the test's own
 * HKEY_CLASSES_ROOT hive, both through the regsvr32 tool and through the module's exports called
 * directly, and checks the type library that registration installs. RegisteredEntries builds the
 * exact dump that a registration must add. The tests compare whole dumps, so any extra, missing or
 * leftover entry fails. The regsvr32 tests first register neighbouring entries and require them to
 * stay untouched. The failure tests turn the hive folder into a plain file through
 * POSBRIDGE_REGISTRY_DIR or run regsvr32 under a file size limit.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/control/OleCtl.h"
#include "platform/registry/Registry.h"
#include "platform/com/RegistryScript.h"
#include "platform/com/TypeLib.h"
#include "tcpclient/ComTestSupport.h"
#include "tcpclient/HeldLockRegistration.h"
#include "tcpclient/tillplug/Tillplug.h"
#include "tcpclient/tillplug/TillplugFixture.h"

namespace {

using comtest::DumpClassesRoot;
using RegistrationTest = TillplugFixture;

// What unregistration leaves behind: the three root keys stay as empty keys, while everything
// under them goes.
const std::set<std::string> kEmptyRoots = {"K CLSID", "K Interface", "K TypeLib"};

// Exactly what registration adds to HKEY_CLASSES_ROOT.
std::set<std::string> RegisteredEntries() {
  // In the dump a key is written "K path" and a value "V path\name=data"; the default value has an
  // empty name, as in "V prog\=Tillplug Control".
  const std::string path = comtest::RealPath(TILLPLUG_LIBRARY);
  // Keeps the trailing slash, so "/a/b/libtillplug.so" gives "/a/b/"; a path without '/' gives
  // npos + 1 = 0 and an empty folder.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  const std::string libid = platform::GuidToString(LIBID_TILLPLUGLib);
  const std::string cls = "CLSID\\" + platform::GuidToString(CLSID_Tillplug);
  const std::string page = "CLSID\\" + platform::GuidToString(CLSID_TillplugPropPage);
  const std::string prog = "TILLPLUG.TillplugCtrl.1";
  const std::string lib = "TypeLib\\" + libid + "\\1.0";
  std::set<std::string> entries = {
      "K " + prog, "V " + prog + "\\=Tillplug Control",
      "K " + prog + "\\CLSID", "V " + prog + "\\CLSID\\=" + platform::GuidToString(CLSID_Tillplug),
      "K CLSID",
      "K " + cls, "V " + cls + "\\=Tillplug Control",
      "K " + cls + "\\ProgID", "V " + cls + "\\ProgID\\=" + prog,
      "K " + cls + "\\InprocServer32", "V " + cls + "\\InprocServer32\\=" + path,
      "V " + cls + "\\InprocServer32\\ThreadingModel=Apartment",
      "K " + cls + "\\ToolboxBitmap32", "V " + cls + "\\ToolboxBitmap32\\=" + path + ", 1",
      "K " + cls + "\\MiscStatus", "V " + cls + "\\MiscStatus\\=0",
      "K " + cls + "\\MiscStatus\\1", "V " + cls + "\\MiscStatus\\1\\=132497",
      "K " + cls + "\\Control",
      "K " + cls + "\\TypeLib", "V " + cls + "\\TypeLib\\=" + libid,
      "K " + cls + "\\Version", "V " + cls + "\\Version\\=1.0",
      "K " + page, "V " + page + "\\=Tillplug Property Page",
      "K " + page + "\\InprocServer32", "V " + page + "\\InprocServer32\\=" + path,
      "K TypeLib", "K TypeLib\\" + libid,
      "K " + lib, "V " + lib + "\\=Tillplug ActiveX Control module",
      "K " + lib + "\\FLAGS", "V " + lib + "\\FLAGS\\=2",  // a control library
      "K " + lib + "\\HELPDIR", "V " + lib + "\\HELPDIR\\=" + folder,
      "K " + lib + "\\409", "K " + lib + "\\409\\win32", "V " + lib + "\\409\\win32\\=" + path,
      "K Interface",
  };
  // Both dispatch interfaces get the same shape of keys, so each is built in this loop rather than
  // listed by hand.
  const struct {
    const IID* iid;
    const char* name;
  } interfaces[] = {{&DIID__DTillplug, "_DTillplug"}, {&DIID__DTillplugEvents, "_DTillplugEvents"}};
  for (const auto& i : interfaces) {
    const std::string itf = "Interface\\" + platform::GuidToString(*i.iid);
    // Both ProxyStubClsid and ProxyStubClsid32 must hold this same string.
    const std::string marshaller = "{00020420-0000-0000-C000-000000000046}";
    entries.insert({"K " + itf, "V " + itf + "\\=" + i.name,
                    "K " + itf + "\\ProxyStubClsid", "V " + itf + "\\ProxyStubClsid\\=" + marshaller,
                    "K " + itf + "\\ProxyStubClsid32",
                    "V " + itf + "\\ProxyStubClsid32\\=" + marshaller,
                    "K " + itf + "\\TypeLib", "V " + itf + "\\TypeLib\\=" + libid,
                    "V " + itf + "\\TypeLib\\Version=1.0"});
  }
  return entries;
}


// Takes a by value so the caller's set is unchanged; entries already in a collapse, as in any
// std::set.
std::set<std::string> Union(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// A registration and an unregistration are one operation each: while
// another program holds the lock of HKEY_CLASSES_ROOT, regsvr32 gives up
// within 10 s in all with the type library's code, says why once, and the
// hive keeps its bytes. Each key and value waited 5 s of its own.
TEST_F(RegistrationTest, Regsvr32GivesUpOnAHeldLockWithinSeconds) {
  ASSERT_TRUE(comtest::RegisterNeighbours());
  // The expected return code is the same text regsvr32 prints after a failed DllRegisterServer in
  // the file size limit test.
  comtest::ExpectRegsvr32GivesUpOnAHeldLock(registry_dir_, REGSVR32, TILLPLUG_LIBRARY, "0x80040200");
}

TEST_F(RegistrationTest, Regsvr32WritesExactlyTheControlsKeysAndRemovesThemAgain) {
  ASSERT_TRUE(comtest::RegisterNeighbours());
  // Whatever the neighbours left in the hive forms the baseline, and registration must add to it
  // without changing it.
  const std::set<std::string> before = DumpClassesRoot();
  std::string output;
  EXPECT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " " + TILLPLUG_LIBRARY, &output), 0) << output;
  EXPECT_NE(output.find("DllRegisterServer in"), std::string::npos) << output;
  // The roots such as "K CLSID" may already be in before; the union makes the result equal either
  // way.
  EXPECT_EQ(DumpClassesRoot(), Union(before, RegisteredEntries()));
  DWORD status = 0;
  // DVASPECT_CONTENT is aspect 1, so this reads MiscStatus\1; its registered 132497 is 0x20591 in
  // hex.
  EXPECT_EQ(OleRegGetMiscStatus(CLSID_Tillplug, DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 0x20591u);

  // Again: the same keys, stale ones under the class replaced.
  ASSERT_EQ(platform::SetRegistryText(
                HKEY_CLASSES_ROOT, "CLSID\\" + platform::GuidToString(CLSID_Tillplug) + "\\Stale",
                nullptr, "x"),
            ERROR_SUCCESS);
  // The dump must match exactly, so the Stale subkey added above must be gone after the second
  // registration.
  EXPECT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " /s " + TILLPLUG_LIBRARY, &output), 0) << output;
  EXPECT_EQ(DumpClassesRoot(), Union(before, RegisteredEntries()));

  EXPECT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " /u " + TILLPLUG_LIBRARY, &output), 0) << output;
  EXPECT_NE(output.find("DllUnregisterServer in"), std::string::npos) << output;
  // Unregistration must restore the baseline exactly, removing nothing the neighbours wrote.
  EXPECT_EQ(DumpClassesRoot(), before);
  // Once the class keys are gone, the status lookup reports the class as not registered instead of
  // returning a value.
  EXPECT_EQ(OleRegGetMiscStatus(CLSID_Tillplug, DVASPECT_CONTENT, &status), REGDB_E_CLASSNOTREG);
}

// Under a file size limit smaller than the registry it writes, regsvr32 is
// not ended by the kernel's signal (which left the temporary hive file
// behind): the write fails, the registration is undone, and the program
// exits with its failure code, leaving no temporary file.
TEST_F(RegistrationTest, Regsvr32UnderAFileSizeLimitFailsAndLeavesNoTemporaryFile) {
  std::string output;
  // The shell counts the limit in blocks of 512 bytes: 1 KB.
  EXPECT_EQ(testsupport::RunCommand("ulimit -f 2; " + std::string(REGSVR32) + " " + TILLPLUG_LIBRARY,
                                    &output),
            5)
      << output;
  // The whole output is compared: first the registry's own write error naming the hive file, then
  // regsvr32's failure line and code.
  EXPECT_EQ(output, "registry: " + registry_dir_ + "/HKEY_CLASSES_ROOT.reg" +
                        ": cannot be written: File too large\nDllRegisterServer in " +
                        std::string(TILLPLUG_LIBRARY) + " failed.\nReturn code was: 0x80040200\n");
  // The ProgID key is absent, which shows that the registration was undone rather than left half
  // written.
  EXPECT_EQ(DumpClassesRoot().count("K TILLPLUG.TillplugCtrl.1"), 0u);
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(registry_dir_)) {
    files.insert(entry.path().filename().string());
  }
  // Only the hive and its lock file may remain; any other name, such as a temporary hive, fails
  // the comparison.
  EXPECT_EQ(files, (std::set<std::string>{"HKEY_CLASSES_ROOT.reg", "HKEY_CLASSES_ROOT.reg.lock"}));
}

// The module keeps its own copy of the registry code, so the test blocks
// the hive folder itself: a plain file where the folder should be.
TEST_F(RegistrationTest, ARegistryThatMayNotBeWrittenFailsWithNothingWritten) {
  const std::string blocked = registry_dir_ + "/blocked";
  std::ofstream(blocked) << "not a folder";
  setenv("POSBRIDGE_REGISTRY_DIR", blocked.c_str(), 1);
  // DllRegisterServer fails at its first step, the type library, and returns before any class is
  // written.
  EXPECT_EQ(dll_.register_server(), SELFREG_E_TYPELIB);
  // The variable is restored before dumping, so DumpClassesRoot reads the real folder, which must
  // still be empty.
  setenv("POSBRIDGE_REGISTRY_DIR", registry_dir_.c_str(), 1);
  EXPECT_EQ(DumpClassesRoot(), std::set<std::string>{});

  ASSERT_EQ(dll_.register_server(), S_OK);
  setenv("POSBRIDGE_REGISTRY_DIR", blocked.c_str(), 1);
  // DllUnregisterServer still attempts the classes after the type library fails, yet nothing may
  // be written to the blocked folder.
  EXPECT_EQ(dll_.unregister_server(), SELFREG_E_TYPELIB);
  setenv("POSBRIDGE_REGISTRY_DIR", registry_dir_.c_str(), 1);
  EXPECT_EQ(DumpClassesRoot(), RegisteredEntries());  // nothing half-removed
}

// Unregistering without a registered type library reports it, but still
// removes the classes.
TEST_F(RegistrationTest, UnregisteringWithoutTheTypeLibraryStillRemovesTheClasses) {
  ASSERT_EQ(dll_.register_server(), S_OK);
  // The type library is removed beforehand, so the module's own type library removal fails.
  ASSERT_EQ(UnRegisterTypeLib(LIBID_TILLPLUGLib, 1, 0, 0x0409, SYS_WIN32), S_OK);
  EXPECT_EQ(dll_.unregister_server(), SELFREG_E_TYPELIB);
  // Despite the error code, the classes went and only the empty roots are left.
  EXPECT_EQ(DumpClassesRoot(), kEmptyRoots);
  // A repeat call still reports the missing type library, because nothing is there to unregister.
  EXPECT_EQ(dll_.unregister_server(), SELFREG_E_TYPELIB);  // nothing left to remove
}

TEST_F(RegistrationTest, TypeLibraryDescribesTheControl) {
  ASSERT_EQ(dll_.register_server(), S_OK);
  ITypeLib* lib = nullptr;
  // Asks for locale 0x0419 while only 409 is registered; the test requires this to succeed and to
  // report lcid 0x0409 below.
  ASSERT_EQ(LoadRegTypeLib(LIBID_TILLPLUGLib, 1, 0, 0x0419, &lib), S_OK);
  BSTR name = nullptr;
  BSTR doc = nullptr;
  BSTR help = nullptr;
  // Index -1 asks for the library's own documentation instead of one type's.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, &help), S_OK);
  EXPECT_EQ(platform::BstrToAnsi(name), "TILLPLUGLib");
  EXPECT_EQ(platform::BstrToAnsi(doc), "Tillplug ActiveX Control module");
  EXPECT_EQ(platform::BstrToAnsi(help), "Tillplug.hlp");
  SysFreeString(name);
  SysFreeString(doc);
  SysFreeString(help);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->lcid, 0x0409u);
  EXPECT_EQ(attr->wLibFlags, LIBFLAG_FCONTROL);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  lib->ReleaseTLibAttr(attr);

  // Must agree with kTypes in Tillplug.cpp: _DTillplug has four functions (Open, Send, Close,
  // AboutBox), while the event interface and the coclass have none.
  const struct {
    const GUID* guid;
    TYPEKIND kind;
    WORD flags;
    WORD members;
    const char* doc;
  } types[] = {
      {&DIID__DTillplug, TKIND_DISPATCH, TYPEFLAG_FHIDDEN, 4,
       "Dispatch interface for Tillplug Control"},
      {&DIID__DTillplugEvents, TKIND_DISPATCH, 0, 0, "Event interface for Tillplug Control"},
      {&CLSID_Tillplug, TKIND_COCLASS, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, 0,
       "Tillplug Control"},
  };
  for (const auto& t : types) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(*t.guid, &info), S_OK) << t.doc;
    TYPEATTR* type = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, t.kind) << t.doc;
    EXPECT_EQ(type->wTypeFlags, t.flags) << t.doc;
    EXPECT_EQ(type->cFuncs, t.members) << t.doc;
    info->ReleaseTypeAttr(type);
    // Reuses doc, which was freed above, for each type's documentation, and frees it again on each
    // pass.
    ASSERT_EQ(info->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(platform::BstrToAnsi(doc), t.doc);
    SysFreeString(doc);
    info->Release();
  }
  lib->Release();
}

}  // namespace
