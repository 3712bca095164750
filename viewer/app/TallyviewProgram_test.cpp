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

// Runs tallyview on `file` from a shell that first runs `limits` (the
// shell's `ulimit`), typing `keys`; its exit status, and in *output what it
// printed and the message boxes it showed. The run has RunCommand's
// deadline: a program that hangs is killed and fails the test.
int RunTallyview(const std::string& limits, const fs::path& file, const std::string& keys, std::string* output) {
  // The signal is the kernel's default in the shell and the program, as
  // for a user; the program itself must set it aside.
  const sighandler_t previous = signal(SIGXFSZ, SIG_DFL);
  const std::string command = limits +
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
  const int status = RunTallyview("ulimit -f 64", journal, "Ctrl+S", &output);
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
  EXPECT_EQ(RunTallyview("ulimit -f " + std::to_string(1 << 30), journal, "Ctrl+S", &output), 0) << output;
  EXPECT_EQ(output.find("message box:"), std::string::npos) << output;
  struct stat after {};
  ASSERT_EQ(stat(journal.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(testsupport::FileBytes(journal), bytes);
}

// A file on the command line that memory cannot hold is said as every
// handler says it ("Not enough memory", in a box and on standard error),
// and the program ends as for any file it cannot open: status 1, no
// abort. Fifty million line ends need 400 MB for their starts alone, more
// than the address space allows; one malloc arena keeps what the program
// takes before the file the same on every machine.
TEST(TallyviewProgram, ACommandLineFileThatMemoryCannotHoldIsSaidAndTheProgramEnds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  testsupport::TempRegistryDir registry;
  const fs::path journal = registry.path() / "newlines.xml";
  std::ofstream(journal, std::ios::binary) << std::string(50 << 20, '\n');
  std::string output;
  const int status = RunTallyview("ulimit -v 400000 && export MALLOC_ARENA_MAX=1", journal, "", &output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("message box: Not enough memory to finish that."), std::string::npos) << output;
  EXPECT_NE(output.find("Tallyview: Not enough memory to finish that.\n"), std::string::npos) << output;
}

}  // namespace
