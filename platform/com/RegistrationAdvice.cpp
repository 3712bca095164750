/*
 * Builds the message and shell commands a user gets when HKEY_CLASSES_ROOT cannot be written, from
 * the hive's folder, HiveStore's refusal reason and the effective user id. CommandLine and
 * InRegistryFolder quote each word through ShellWord, and RegistrationRefusedText puts them
 * together with the user's own registry folder.
 */
#include "platform/com/RegistrationAdvice.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ShellWord.h"
#include "platform/registry/HiveStore.h"

namespace platform {

std::string ClassesRootFolder() {
  // The folder is the parent directory of the hive file that holds HKEY_CLASSES_ROOT.
  return std::filesystem::path(HiveStore::FilePath(Hive::kClassesRoot)).parent_path().string();
}

std::string ClassesRootRefusal() { return HiveStore::Get().WhyNotWritable(Hive::kClassesRoot); }

std::string ThisProgram(const std::string& name) {
  std::error_code ec;
  // On Linux /proc/self/exe links to the running executable; when the link cannot be read, the
  // given name comes back unchanged.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? name : self.string();
}

std::string CommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    // Words are joined by one space; an empty list gives an empty line.
    if (!line.empty()) line += ' ';
    line += ShellWord(word);
  }
  return line;
}

std::string InRegistryFolder(const std::string& folder, const std::string& command) {
  // The folder is quoted but the command is not, since the command is expected to be a command
  // line already quoted by CommandLine.
  return std::string(HiveStore::kFolderVariable) + "=" + ShellWord(folder) + " " + command;
}

std::string RegistrationRefusedText(const std::string& regsvr32, const std::string& refusal,
                                    const std::string& whom, const std::string& start) {
  const std::string folder = ClassesRootFolder();
  std::string text = "HKEY_CLASSES_ROOT is kept in " + folder + ", which this user may not write (" +
                     refusal + ").";
  // Only a user whose effective id is not root (0) is offered the sudo command.
  if (geteuid() != 0) {
    // sudo starts the command with an environment of its own: a folder
    // named through the variable goes with it.
    const char* variable = std::getenv(HiveStore::kFolderVariable);
    const bool named = variable != nullptr && *variable != '\0';
    text += " Run this as root:\nsudo " + (named ? "env " + InRegistryFolder(folder, regsvr32) : regsvr32) +
            "\nor with a registry folder of your own";
  } else {
    text += " Use a registry folder of your own instead";
  }
  // Both the regsvr32 command and, when given, the start command use the user's own folder, so
  // both programs see the same registry.
  const std::string own = HiveStore::UserFolder();
  text += ", and start " + whom + " with that folder too:\n" + InRegistryFolder(own, regsvr32);
  if (!start.empty()) text += "\n" + InRegistryFolder(own, start);
  return text;
}

}  // namespace platform
