// scripts/run, the README's first command, run whole from another folder.
// It runs in a repository of the test's own: the script itself, a
// scripts/setup and a cmake that only write down that they ran and where,
// and a build/ folder of programs that print the folder they were started
// in and their arguments. (Run in this repository it would install
// packages and build the repository's own build/, under the tests that run
// from it.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/FileBytes.h"
#include "testsupport/RunCommand.h"

namespace {

namespace fs = std::filesystem;

class RunScriptTest : public ::testing::Test {
 protected:
  RunScriptTest() {
    char pattern[] = "/tmp/runscript_test.XXXXXX";
    folder_ = mkdtemp(pattern);
    repo_ = folder_ / "pos bridge";
    caller_ = folder_ / "journals";
    fs::create_directories(repo_ / "scripts");
    fs::create_directories(caller_);
    fs::copy_file(RUN_SCRIPT, repo_ / "scripts" / "run");
    Executable(repo_ / "scripts" / "setup", "echo setup >> '" + Log().string() + "'");
    Executable(folder_ / "bin" / "cmake", "echo \"cmake $*\" >> '" + Log().string() + "'");
    for (const char* program : {"designer/app/maskwright", "viewer/app/tallyview", "tcpclient/tillwire/host/tillwire_host",
                                "platform/com/regsvr32"}) {
      const fs::path path = repo_ / "build" / program;
      Executable(path, "echo \"$(basename \"$0\") in $PWD:\"; for a; do echo \"[$a]\"; done");
    }
  }
  ~RunScriptTest() override { fs::remove_all(folder_); }

  static void Executable(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  fs::path Log() const { return folder_ / "log"; }

  // Runs `bash <repo>/scripts/run <arguments>` from the caller's folder
  // with `display` (env(1) settings) for the display variables; its status,
  // and in *output what it printed.
  int Run(const std::string& display, const std::string& arguments, std::string* output) {
    const std::string command = "cd '" + caller_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                display + " PATH='" + (folder_ / "bin").string() + "':\"$PATH\" bash '" +
                                (repo_ / "scripts" / "run").string() + "' " + arguments + " 2>&1";
    return testsupport::RunCommand(command, output);
  }

  fs::path folder_;
  fs::path repo_;
  fs::path caller_;
};

// The program starts in the caller's folder with the arguments as given,
// after setup and a build of the repository's own build folder; without a
// display, a console program starts all the same, and a windowed one is
// refused with the command that starts it under a virtual display.
TEST_F(RunScriptTest, BuildsInTheRepositoryAndStartsTheProgramWhereItWasCalled) {
  // Set up, then configured and built in the repository's build folder.
  const std::string build = (repo_ / "build").string();
  const std::string built = "setup\ncmake -S " + repo_.string() + " -B " + build +
                            " -G Ninja -DCMAKE_BUILD_TYPE=Release\ncmake --build " + build + " -j ";
  const std::string run = "bash '" + (repo_ / "scripts" / "run").string() + "'";
  const struct {
    const char* what;
    std::string display;
    std::string arguments;
    int status;
    std::string output;  // all it printed: setup and cmake here print nothing
  } rows[] = {
      {"a journal of the caller's folder", "DISPLAY=:0", "tallyview 'my journal.xml' -x",
       0, "tallyview in " + caller_.string() + ":\n[my journal.xml]\n[-x]\n"},
      {"the designer without a name", "WAYLAND_DISPLAY=wayland-0", "", 0,
       "maskwright in " + caller_.string() + ":\n"},
      {"a console program needs no display", "", "tillwire_host 9105", 0,
       "tillwire_host in " + caller_.string() + ":\n[9105]\n"},
      {"nor does regsvr32", "", "regsvr32 lib.so", 0, "regsvr32 in " + caller_.string() + ":\n[lib.so]\n"},
      {"a windowed program told its platform", "", "tallyview -platform offscreen", 0,
       "tallyview in " + caller_.string() + ":\n[-platform]\n[offscreen]\n"},
      {"a windowed program does", "", "tallyview \"it's.xml\"", 1,
       "scripts/run: no display can be reached (DISPLAY is not set). Start it under a virtual one: xvfb-run -a " +
           run + " tallyview 'it'\\''s.xml'\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(Log());
    std::string output;
    EXPECT_EQ(Run(row.display, row.arguments, &output), row.status) << output;
    EXPECT_EQ(output, row.output);
    EXPECT_EQ(testsupport::FileBytes(Log()).substr(0, built.size()), built);
  }
}

}  // namespace
