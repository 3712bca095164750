// RunCommand: for tests, runs a command line through the shell and gives
// its exit status (-1 when it did not exit normally) and what it printed on
// both outputs.
#ifndef POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_
#define POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

inline int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  output->clear();
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) *output += buffer;
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_RUNCOMMAND_H_
