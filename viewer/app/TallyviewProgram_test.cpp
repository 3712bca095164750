// The whole tallyview program, started as a user starts it (offscreen),
// with its keys typed by the test plugin keyscript.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/FileBytes.h"
#include "testsupport/RunCommand.h"
#include "testsupport/TempRegistryDir.h"

namespace {

namespace fs = std::filesystem;

// Runs tallyview on `file` under a file size limit of `blocks` blocks (as
// the shell's `ulimit -f` counts them), typing `keys`; its exit status,
// and in *output what it printed and the message boxes it showed.
int RunTallyview(const fs::path& file, int blocks, const std::string& keys, std::string* output) {
  // The signal is the kernel's default in the shell and the program, as
  // for a user; the program itself must set it aside.
  const sighandler_t previous = signal(SIGXFSZ, SIG_DFL);
  const std::string command = "ulimit -f " + std::to_string(blocks) +
                              " && QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH='" TALLYVIEW_TEST_PLUGINS
                              "' KEYSCRIPT_KEYS='" + keys + "' '" TALLYVIEW_PROGRAM "' -plugin keyscript '" +
                              file.string() + "'";
  const int status = testsupport::RunCommand(command, output);
  signal(SIGXFSZ, previous);
  return status;
}

// Under a file size limit smaller than the source, Ctrl+S writes the
// source pane back to the file named on the command line: the write stops
// at the limit, and the program says "File too large" and goes on (it
// ends when the plugin closes its window), where SIGXFSZ would end it.
// The file keeps its bytes and no temporary file is left.
TEST(TallyviewProgram, ASaveUnderAFileSizeLimitSaysFileTooLargeAndTheProgramGoesOn) {
  testsupport::TempRegistryDir registry;
  const fs::path folder = registry.path() / "files";
  fs::create_directories(folder);
  const fs::path journal = folder / "journal.xml";
  std::string bytes;
  for (int i = 0; bytes.size() < (1 << 20); ++i) {
    bytes += "<TransactionBlock><FunctionNumber>" + std::to_string(i) + "</FunctionNumber></TransactionBlock>\r\n";
  }
  std::ofstream(journal, std::ios::binary) << bytes;

  std::string output;
  const int status = RunTallyview(journal, 64, "Ctrl+S", &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("message box: Cannot save " + journal.string() + ". | File too large"), std::string::npos)
      << output;
  EXPECT_EQ(testsupport::FileBytes(journal), bytes);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1u);

  // Without a limit the same keys write the pane back, byte for byte (a
  // new file replaces the old one).
  struct stat before {};
  ASSERT_EQ(stat(journal.c_str(), &before), 0);
  EXPECT_EQ(RunTallyview(journal, 1 << 30, "Ctrl+S", &output), 0) << output;
  EXPECT_EQ(output.find("message box:"), std::string::npos) << output;
  struct stat after {};
  ASSERT_EQ(stat(journal.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(testsupport::FileBytes(journal), bytes);
}

}  // namespace
