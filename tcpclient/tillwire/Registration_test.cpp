#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/com/RegistryScript.h"
#include "platform/com/TypeLib.h"
#include "tcpclient/ComTestSupport.h"
#include "tcpclient/HeldLockRegistration.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/TestSupport.h"
#include "tcpclient/tillwire/TillwireFixture.h"
#include "testsupport/AsOtherUser.h"
#include "testsupport/OwnVarLib.h"
#include "testsupport/WaitForChild.h"

namespace {

constexpr char kUsage[] = "usage: tillwire_host PORT (1-65535)\n";

using RegistrationTest = TillwireFixture;

std::string LibraryPath() { return comtest::RealPath(TILLWIRE_LIBRARY); }

// Exactly what registration adds to an empty HKEY_CLASSES_ROOT.
std::set<std::string> RegisteredEntries() {
  const std::string clsid = platform::GuidToString(CLSID_Net);
  const std::string libid = platform::GuidToString(LIBID_TILLWIRELib);
  const std::string iid = platform::GuidToString(IID_INet);
  const std::string path = LibraryPath();
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  const std::string cls = "CLSID\\" + clsid;
  const std::string lib = "TypeLib\\" + libid + "\\1.0";
  const std::string itf = "Interface\\" + iid;
  const std::string marshaller = "{00020424-0000-0000-C000-000000000046}";
  return {
      "K Tillwire.Net.1", "V Tillwire.Net.1\\=Net Class",
      "K Tillwire.Net.1\\CLSID", "V Tillwire.Net.1\\CLSID\\=" + clsid,
      "K Tillwire.Net", "V Tillwire.Net\\=Net Class",
      "K Tillwire.Net\\CLSID", "V Tillwire.Net\\CLSID\\=" + clsid,
      "K Tillwire.Net\\CurVer", "V Tillwire.Net\\CurVer\\=Tillwire.Net.1",
      "K CLSID",
      "K " + cls, "V " + cls + "\\=Net Class",
      "K " + cls + "\\ProgID", "V " + cls + "\\ProgID\\=Tillwire.Net.1",
      "K " + cls + "\\VersionIndependentProgID",
      "V " + cls + "\\VersionIndependentProgID\\=Tillwire.Net",
      "K " + cls + "\\Programmable",
      "K " + cls + "\\InprocServer32", "V " + cls + "\\InprocServer32\\=" + path,
      "V " + cls + "\\InprocServer32\\ThreadingModel=Apartment",
      "K " + cls + "\\TypeLib", "V " + cls + "\\TypeLib\\=" + libid,
      "K TypeLib", "K TypeLib\\" + libid,
      "K " + lib, "V " + lib + "\\=Tillwire 1.0 Type Library",
      "K " + lib + "\\FLAGS", "V " + lib + "\\FLAGS\\=0",
      "K " + lib + "\\HELPDIR", "V " + lib + "\\HELPDIR\\=" + folder,
      "K " + lib + "\\409", "K " + lib + "\\409\\win32", "V " + lib + "\\409\\win32\\=" + path,
      "K Interface", "K " + itf, "V " + itf + "\\=INet",
      "K " + itf + "\\ProxyStubClsid", "V " + itf + "\\ProxyStubClsid\\=" + marshaller,
      "K " + itf + "\\ProxyStubClsid32", "V " + itf + "\\ProxyStubClsid32\\=" + marshaller,
      "K " + itf + "\\TypeLib", "V " + itf + "\\TypeLib\\=" + libid,
      "V " + itf + "\\TypeLib\\Version=1.0",
  };
}



TEST_F(RegistrationTest, RegistersExactlyTheKeysOfItsScriptAndTypeLibrary) {
  ASSERT_EQ(register_server_(), S_OK);
  EXPECT_EQ(DumpClassesRoot(), RegisteredEntries());
  ASSERT_EQ(register_server_(), S_OK);  // again: the same
  EXPECT_EQ(DumpClassesRoot(), RegisteredEntries());
}

TEST_F(RegistrationTest, ReplacesTheClassKeyWhole) {
  const std::string cls = "CLSID\\" + platform::GuidToString(CLSID_Net);
  ASSERT_EQ(platform::SetRegistryText(HKEY_CLASSES_ROOT, cls + "\\LocalServer32", nullptr,
                                      "/old/server"),
            ERROR_SUCCESS);
  ASSERT_EQ(platform::SetRegistryText(HKEY_CLASSES_ROOT, cls + "\\Programmable\\Stale",
                                      nullptr, "x"),
            ERROR_SUCCESS);
  ASSERT_EQ(register_server_(), S_OK);
  EXPECT_EQ(DumpClassesRoot(), RegisteredEntries());
}

TEST_F(RegistrationTest, UnregistrationRemovesWhatItAddedAndNothingElse) {
  ASSERT_TRUE(comtest::RegisterNeighbours());
  const std::set<std::string> before = DumpClassesRoot();
  ASSERT_EQ(register_server_(), S_OK);
  ASSERT_EQ(unregister_server_(), S_OK);
  EXPECT_EQ(DumpClassesRoot(), before);
}

TEST_F(RegistrationTest, UnregistrationKeepsTheClsidKey) {
  ASSERT_EQ(register_server_(), S_OK);
  ASSERT_EQ(unregister_server_(), S_OK);
  EXPECT_EQ(DumpClassesRoot(), (std::set<std::string>{"K CLSID", "K Interface", "K TypeLib"}));
}

TEST_F(RegistrationTest, RegistryThatCannotBeWrittenFailsRegistration) {
  // The hive folder is a plain file: no hive can be written there.
  const std::string blocked = registry_dir_ + "/blocked";
  std::ofstream(blocked) << "not a folder";
  setenv("POSBRIDGE_REGISTRY_DIR", blocked.c_str(), 1);
  const HRESULT hr = register_server_();
  setenv("POSBRIDGE_REGISTRY_DIR", registry_dir_.c_str(), 1);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(static_cast<std::uint32_t>(hr) & 0xFFFF0000u, 0x80070000u);  // a Win32 error
  EXPECT_EQ(DumpClassesRoot(), std::set<std::string>{});
}

TEST_F(RegistrationTest, TypeLibraryIsFoundForAnyLocale) {
  ITypeLib* lib = nullptr;
  EXPECT_EQ(LoadRegTypeLib(LIBID_TILLWIRELib, 1, 0, 0x0409, &lib), TYPE_E_LIBNOTREGISTERED);
  ASSERT_EQ(register_server_(), S_OK);
  for (LCID lcid : {0x0409u, 0x0009u, 0x0u, 0x0419u}) {
    ASSERT_EQ(LoadRegTypeLib(LIBID_TILLWIRELib, 1, 0, lcid, &lib), S_OK) << lcid;
    BSTR doc = nullptr;
    EXPECT_EQ(lib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(platform::BstrToAnsi(doc), "Tillwire 1.0 Type Library");
    SysFreeString(doc);
    EXPECT_EQ(lib->GetTypeInfoCount(), 2u);
    lib->Release();
  }
  EXPECT_EQ(LoadRegTypeLib(LIBID_TILLWIRELib, 2, 0, 0x0409, &lib), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(RegistrationTest, Regsvr32RegistersAndUnregisters) {
  std::string output;
  EXPECT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " " + TILLWIRE_LIBRARY, &output), 0);
  EXPECT_NE(output.find("DllRegisterServer in"), std::string::npos) << output;
  EXPECT_NE(output.find("succeeded."), std::string::npos) << output;
  EXPECT_EQ(DumpClassesRoot(), RegisteredEntries());

  EXPECT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " /u " + TILLWIRE_LIBRARY, &output), 0);
  EXPECT_NE(output.find("DllUnregisterServer in"), std::string::npos) << output;
  EXPECT_EQ(DumpClassesRoot(), (std::set<std::string>{"K CLSID", "K Interface", "K TypeLib"}));

  EXPECT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " /s " + registry_dir_ + "/missing.so", &output), 3);
  EXPECT_EQ(output, "");
  EXPECT_EQ(testsupport::RunCommand(std::string(REGSVR32), &output), 1);
}

// A registration and an unregistration are one operation each: while
// another program holds the lock of HKEY_CLASSES_ROOT, regsvr32 gives up
// within 10 s in all, says why once, fails with ERROR_CANTWRITE, and the
// hive keeps its bytes. Each key and value of the script waited 5 s of its
// own (regsvr32 /u took 30 s, and said so six times).
TEST_F(RegistrationTest, Regsvr32GivesUpOnAHeldLockWithinSeconds) {
  ASSERT_TRUE(comtest::RegisterNeighbours());
  comtest::ExpectRegsvr32GivesUpOnAHeldLock(registry_dir_, REGSVR32, TILLWIRE_LIBRARY, "0x800703f5");
}

// tillwire_host running with a pipe for its standard input, its standard
// output and error going to a file. Finish() ends its input and waits for
// it, up to WaitForChild's deadline; so does the destructor, when a test
// ends early.
class HostProcess {
 public:
  HostProcess(const std::string& port, const std::string& output_file) {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) return;
    const char* argv[] = {TILLWIRE_HOST, port.c_str(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      const int output = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (output < 0 || dup2(input[0], STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
          dup2(output, STDERR_FILENO) < 0) {
        _exit(127);
      }
      execv(argv[0], const_cast<char* const*>(argv));
      _exit(127);
    }
    close(input[0]);
    input_ = input[1];
    if (pid_ < 0) Finish();
  }
  ~HostProcess() { Finish(); }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // The host's exit status, or -1 (see WaitForChild).
  int Finish() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ <= 0) return -1;
    const int status = testsupport::WaitForChild(pid_);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

TEST_F(RegistrationTest, HostProgramCreatesNetByItsProgId) {
  std::string output;
  ASSERT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " /s " + TILLWIRE_LIBRARY, &output), 0);
  LoopbackPeer peer;
  const std::string result_file = registry_dir_ + "/host.out";
  HostProcess host(std::to_string(peer.Port()), result_file);
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(peer.Accept(10000));
  std::string received;
  const bool both = testsupport::WaitUntil(
      [&] {
        received += peer.ReadUntilQuiet(20);
        return received.find("D;") != std::string::npos &&
               received.find("V;") != std::string::npos;
      },
      10000);
  EXPECT_TRUE(both) << received;
  EXPECT_EQ(host.Finish(), 0);
  std::ifstream result(result_file);
  std::stringstream text;
  text << result.rdbuf();
  EXPECT_EQ(text.str(), "ok\n");
  // Everything up to the close: texts arrive whole and in call order, "D;"
  // and "V;" taking turns (the first may have been dropped while the
  // connection was being made, the last by the closing).
  const std::optional<std::string> tail = peer.ReadUntilClose(10000);
  ASSERT_TRUE(tail.has_value());
  received += *tail;
  ASSERT_EQ(received.size() % 2, 0u) << received;
  for (size_t i = 0; i < received.size(); i += 2) {
    const std::string pair = received.substr(i, 2);
    ASSERT_TRUE(pair == "D;" || pair == "V;") << i << ": " << received;
    if (i > 0) {
      ASSERT_NE(pair, received.substr(i - 2, 2)) << i << ": " << received;
    }
  }
}

// Without registration the host says so on standard error, naming the
// code, with the command that registers Net where this registry lives (it
// printed "CLSIDFromProgID failed: 0x80040154" on standard output). The
// command, run as shown, does the job, also for a folder whose name holds
// a space, quotes and a '$'.
TEST_F(RegistrationTest, HostProgramSaysHowToRegisterNet) {
  const std::string folder = registry_dir_ + "/a b'c\"$d";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
  const std::string out_file = registry_dir_ + "/host.out";
  std::string errors;
  // Standard output to the file, standard error to `errors`.
  EXPECT_EQ(testsupport::RunCommand("{ " + std::string(TILLWIRE_HOST) + " 9100 < /dev/null > " + out_file +
                           "; }",
                       &errors),
            1);
  std::ifstream out(out_file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "");
  const std::string said =
      "Create Tillwire.Net failed: 0x80040154 (REGDB_E_CLASSNOTREG)\n"
      "Tillwire.Net is not registered. Register it, then start tillwire_host again:\n";
  ASSERT_EQ(errors.substr(0, said.size()), said) << errors;
  ASSERT_EQ(errors.back(), '\n');
  const std::string command = errors.substr(said.size(), errors.size() - said.size() - 1);
  EXPECT_NE(command.find(REGSVR32), std::string::npos) << command;

  // The command names the folder itself: run where the variable names
  // another one (of the test's own, so that a command that did not name
  // it would register nothing in the machine's registry either).
  const std::string other = registry_dir_ + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  setenv("POSBRIDGE_REGISTRY_DIR", other.c_str(), 1);
  std::string output;
  EXPECT_EQ(testsupport::RunCommand(command, &output), 0) << command << "\n" << output;
  EXPECT_EQ(DumpClassesRoot(), std::set<std::string>{});
  setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
  EXPECT_EQ(DumpClassesRoot(), RegisteredEntries());
  EXPECT_EQ(testsupport::RunCommand(std::string(TILLWIRE_HOST) + " 9100 < /dev/null", &output), 0);
  EXPECT_EQ(output, "ok\n");
}

// The line of `text` after the one that is `before`; empty when there is
// none.
std::string LineAfter(const std::string& text, const std::string& before) {
  const size_t at = text.find(before + "\n");
  if (at == std::string::npos) return "";
  const size_t start = at + before.size() + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// A user who may not write the machine registry (POSBRIDGE_REGISTRY_DIR
// unset, the machine's hives in /var/lib/posbridge/registry) is told what
// works for them: the host names the folder and why they may not write
// it, the command as root (sudo), and the other way, a registry folder of
// their own (the user hive's), with the command that registers Net there
// and the one that starts the host with it. Each works as printed: as
// that user, the own folder's two; as root, the machine's, after which the
// host, started plainly by that user, finds Net. regsvr32, run by that
// user for the machine registry, fails naming the folder and why beside
// the return code. The host used to print a command naming the machine
// folder, which failed for that user with "Return code was: 0x80070005"
// and nothing else. The machine's /var/lib is never reached: each program
// runs where /var/lib is a folder of the test's own.
TEST_F(RegistrationTest, HostProgramTellsAUserWhoMayNotWriteTheMachineRegistryWhatWorks) {
  if (geteuid() != 0) GTEST_SKIP() << "a /var/lib of the test's own and another user take root";
  namespace fs = std::filesystem;
  const fs::path var_lib = registry_dir_ + "/var-lib";
  const fs::path home = registry_dir_ + "/home";
  ASSERT_TRUE(fs::create_directory(var_lib));
  ASSERT_TRUE(fs::create_directory(home));
  ASSERT_EQ(chmod(registry_dir_.c_str(), 0755), 0);
  ASSERT_EQ(chown(home.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
  const std::map<std::string, std::optional<std::string>> env = {
      {"POSBRIDGE_REGISTRY_DIR", std::nullopt},
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / "config").string()}};
  const auto run = [&](std::optional<uid_t> user, const std::string& command, std::string* output) {
    return testsupport::RunCommand(testsupport::InOwnVarLib(var_lib, user, env, command), output);
  };
  const std::string host = std::string(TILLWIRE_HOST) + " 9100 < /dev/null";

  std::string said;
  ASSERT_EQ(run(testsupport::kNobody, host, &said), 1) << said;
  const std::string own = (home / "config" / "posbridge").string();
  const std::string refused =
      "Tillwire.Net is not registered. HKEY_CLASSES_ROOT is kept in /var/lib/posbridge/registry, "
      "which this user may not write (/var/lib: Permission denied). Run this as root:";
  const std::string as_root = LineAfter(said, refused);
  ASSERT_EQ(as_root, std::string("sudo ") + REGSVR32 + " " + TILLWIRE_LIBRARY) << said;
  const std::string other_way = "or with a registry folder of your own, and start tillwire_host with that folder too:";
  const std::string own_register = LineAfter(said, other_way);
  EXPECT_EQ(own_register, "POSBRIDGE_REGISTRY_DIR=" + own + " " + REGSVR32 + " " + TILLWIRE_LIBRARY) << said;
  const std::string own_start = LineAfter(said, own_register);
  EXPECT_EQ(own_start, "POSBRIDGE_REGISTRY_DIR=" + own + " " + TILLWIRE_HOST + " 9100") << said;

  // The machine's command without sudo: refused, and regsvr32 says where and why.
  std::string output;
  EXPECT_EQ(run(testsupport::kNobody, as_root.substr(5), &output), 5) << output;
  EXPECT_NE(output.find("Return code was: 0x80070005\nHKEY_CLASSES_ROOT is kept in "
                        "/var/lib/posbridge/registry, which this user may not write (/var/lib: "
                        "Permission denied)."),
            std::string::npos)
      << output;
  // The user's own folder: registered there, and the host started with it finds Net.
  EXPECT_EQ(run(testsupport::kNobody, own_register, &output), 0) << output;
  EXPECT_EQ(run(testsupport::kNobody, own_start + " < /dev/null", &output), 0) << output;
  EXPECT_EQ(output, "ok\n");
  // As root, in the machine registry: the host started plainly finds Net.
  EXPECT_EQ(run(std::nullopt, as_root.substr(5), &output), 0) << output;
  EXPECT_TRUE(fs::exists(var_lib / "posbridge" / "registry" / "HKEY_CLASSES_ROOT.reg"));
  EXPECT_EQ(run(testsupport::kNobody, host, &output), 0) << output;
  EXPECT_EQ(output, "ok\n");
}

// One port, 1 to 65535, and nothing else: anything else gets the usage
// line and exit status 2 (the host read "--help" as port 0 and said "ok").
TEST_F(RegistrationTest, HostProgramChecksItsArguments) {
  std::string output;
  ASSERT_EQ(testsupport::RunCommand(std::string(REGSVR32) + " /s " + TILLWIRE_LIBRARY, &output), 0);
  struct Case {
    const char* args;
    int status;
    const char* output;
  };
  const Case cases[] = {
      {"--help", 2, kUsage}, {"0", 2, kUsage},   {"65536", 2, kUsage}, {"-1", 2, kUsage},
      {"80x", 2, kUsage},    {"' 80'", 2, kUsage}, {"''", 2, kUsage},  {"80 81", 2, kUsage},
      {"", 2, kUsage},       {"1", 0, "ok\n"},   {"65535", 0, "ok\n"},
  };
  for (const Case& c : cases) {
    // No input: a host that runs closes at once.
    EXPECT_EQ(testsupport::RunCommand(std::string(TILLWIRE_HOST) + " " + c.args + " < /dev/null", &output),
              c.status)
        << c.args;
    EXPECT_EQ(output, c.output) << c.args;
  }
}

}  // namespace
