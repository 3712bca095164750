// RunCommand: for tests, runs a command line through the shell and gives
// its exit status (-1 when it did not exit normally) and what it printed on
// both outputs.
//
// Every command has a deadline. The shell runs as a ChildProcess, in a
// process group of its own; when the deadline passes, the whole group is
// ended, the test fails saying which command it was, and the status is -1.
// A command that hangs therefore costs a test its deadline, never the run.
#ifndef POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_
#define POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "testsupport/ChildProcess.h"
#include "testsupport/WaitForChild.h"

namespace testsupport {

// Long enough for a windowed program under the sanitizers; a command that
// is expected to take longer names its own deadline.
inline constexpr std::chrono::seconds kCommandDeadline = kChildDeadline;

inline int RunCommand(const std::string& command, std::string* output,
                      std::chrono::seconds limit = kCommandDeadline) {
  ChildProcess shell({"/bin/sh", "-c", command}, EnvironmentWith({}));
  if (!shell.started()) {
    *output = shell.error();
    return -1;
  }
  // The output ends when every writer is gone, which may be after the
  // shell itself (a program it left behind).
  const bool ended = shell.WaitUntil(
      [&shell] { return shell.status().has_value() && shell.OutputClosed(); }, limit);
  if (!ended) {
    shell.Stop(std::chrono::seconds(0));
    *output = shell.output();
    ADD_FAILURE() << "command still running after its deadline of " << limit.count()
                  << " s, killed: " << command;
    output->append("\n[killed after the deadline of " + std::to_string(limit.count()) + " s]\n");
    return -1;
  }
  *output = shell.output();
  const int status = *shell.status();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_
