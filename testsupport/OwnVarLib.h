// InOwnVarLib: for tests of what a user meets with the registry in its
// default folders (POSBRIDGE_REGISTRY_DIR unset), where the machine hives
// are in /var/lib/posbridge/registry: the machine's own, which no test may
// write. The command line it gives runs `command` (a shell command line,
// as a user would type it) with the environment changes `env`, in a mount
// namespace of its own in which the test's folder `var_lib` stands at
// /var/lib, as the user `user` or, when none is given, as root (as sudo
// would run it). The program finds the machine registry in the test's
// folder, and nothing it does, or a regressed version of it, reaches the
// machine's. Needs root, unshare and setpriv (util-linux). WithFolderAt
// does the same for any folder.
#ifndef POSBRIDGE_TESTSUPPORT_OWNVARLIB_H_
#define POSBRIDGE_TESTSUPPORT_OWNVARLIB_H_

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/ShellWord.h"

namespace testsupport {

// The start of a command line: what follows it (a program and its
// arguments) runs in a mount namespace of its own in which the folder
// `folder` stands at `at`, so that nothing it does there reaches the
// machine's folder. The mount failing ends it with status 125.
inline std::string WithFolderAt(const std::filesystem::path& folder, const std::filesystem::path& at) {
  using platform::ShellWord;
  // The bind mount is made inside the namespace, then the command runs.
  return "unshare --mount --propagation private -- /bin/sh -c " +
         ShellWord("mount --bind \"$0\" \"$1\" || exit 125; shift; exec \"$@\"") + " " +
         ShellWord(folder.string()) + " " + ShellWord(at.string());
}

inline std::string InOwnVarLib(const std::filesystem::path& var_lib, std::optional<uid_t> user,
                               const std::map<std::string, std::optional<std::string>>& env,
                               const std::string& command) {
  using platform::ShellWord;
  std::string line = WithFolderAt(var_lib, "/var/lib");
  if (user) {
    const std::string id = std::to_string(*user);
    line += " setpriv --reuid=" + id + " --regid=" + id + " --clear-groups --";
  }
  line += " env";
  for (const auto& [name, value] : env) {  // env takes its options first
    if (!value) line += " -u " + ShellWord(name);
  }
  for (const auto& [name, value] : env) {
    if (value) line += " " + ShellWord(name + "=" + *value);
  }
  return line + " /bin/sh -c " + ShellWord(command);
}

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_OWNVARLIB_H_
