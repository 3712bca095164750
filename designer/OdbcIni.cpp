#include "designer/OdbcIni.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "designer/KeyName.h"
#include "platform/file/RegularFile.h"

namespace {

// unixODBC's home folder when it finds none.
constexpr const char* kNoHome = "/home";
constexpr const char* kSystemFolder = "/etc";
constexpr const char* kUserSources = "/.odbc.ini";
constexpr const char* kSystemSources = "/odbc.ini";
constexpr const char* kDrivers = "odbcinst.ini";
constexpr const char* kUserDrivers = "/.odbcinst.ini";
// ODBCSEARCH's values that leave one of the data sources' files out; any
// other value (as no value) searches both.
constexpr const char* kSystemSourcesOnly = "ODBC_SYSTEM_DSN";
constexpr const char* kUserSourcesOnly = "ODBC_USER_DSN";
// The library keys of a driver's section, in the order the driver manager
// reads them; a 32-bit driver manager knows no Driver64.
constexpr bool k64Bit = sizeof(void*) == 8;
constexpr const char* kLibraryKeys[] = {k64Bit ? "Driver64" : "Driver", "Driver"};

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The variable's value; nullopt when it is not set.
std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

// The home folder of the real user in the password database; empty when it
// has none.
std::string PasswordHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return {};
  }
  return found->pw_dir;
}

std::string OrDefault(std::string value, const char* fallback) { return value.empty() ? fallback : value; }

// Whether the driver manager may open path: nothing or a regular file is
// there, or it cannot be reached (and is read as empty); otherwise false
// with "<path>: <what it is>" in *problem.
bool CheckFile(const std::string& path, std::string* problem) {
  std::string reason;
  if (path.empty() || platform::RegularFile::CheckBeforeRead(path, &reason)) return true;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return true;
  *problem = path + ": " + reason;
  return false;
}

// Calls visit(section name, key, value) for each key line of the INI text,
// and visit(section name, "", "") for each section line.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  std::string_view section;
  bool in_section = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      in_section = close != std::string_view::npos;
      if (!in_section) continue;
      section = Trimmed(line.substr(1, close - 1));
      if (visit(section, std::string_view(), std::string_view())) return;
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_section || equals == std::string_view::npos) continue;
    if (visit(section, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)))) return;
  }
}

}  // namespace

OdbcIni::Files OdbcIni::Locate() {
  Files files;
  const std::string folder = Environment("ODBCSYSINI").value_or(kSystemFolder);
  files.system_drivers = folder + "/" + Environment("ODBCINSTINI").value_or(kDrivers);
  files.user_drivers = Environment("HOME").value_or(kNoHome) + kUserDrivers;
  const std::string search = Environment("ODBCSEARCH").value_or("");
  if (search != kSystemSourcesOnly) {
    files.user_sources = Environment("ODBCINI").value_or("");
    if (files.user_sources.empty()) files.user_sources = OrDefault(PasswordHome(), kNoHome) + kUserSources;
  }
  if (search != kUserSourcesOnly) files.system_sources = folder + kSystemSources;
  return files;
}

bool OdbcIni::CheckFiles(Opened opened, std::string* problem) const {
  if (!CheckFile(files_.system_drivers, problem) || !CheckFile(files_.user_drivers, problem)) return false;
  if (opened == Opened::kDrivers) return true;
  return CheckFile(files_.user_sources, problem) && CheckFile(files_.system_sources, problem);
}

std::optional<std::string> OdbcIni::Value(std::string_view text, std::string_view section,
                                          std::string_view key) {
  std::optional<std::string> value;
  ForEachLine(text, [&](std::string_view in, std::string_view name, std::string_view found) {
    if (name.empty() || found.empty() || !SameKey(in, section) || !SameKey(name, key)) return false;
    value = std::string(found);
    return true;
  });
  return value;
}

bool OdbcIni::HasSection(std::string_view text, std::string_view section) {
  bool has = false;
  ForEachLine(text, [&](std::string_view in, std::string_view name, std::string_view) {
    has = name.empty() && SameKey(in, section);
    return has;
  });
  return has;
}

const std::string& OdbcIni::FileText(const std::string& path) const {
  const auto known = texts_.find(path);
  if (known != texts_.end()) return known->second;
  std::string& text = texts_[path];
  if (path.empty()) return text;
  platform::RegularFile file = platform::RegularFile::Open(path);
  if (!file.ok() || !file.ReadAll(&text, kMaxFileBytes)) text.clear();
  return text;
}

std::optional<std::string> OdbcIni::DataSourceValue(std::string_view name, std::string_view key) const {
  if (std::optional<std::string> value = Value(FileText(files_.user_sources), name, key)) return value;
  return Value(FileText(files_.system_sources), name, key);
}

std::optional<std::string> OdbcIni::DriverLibrary(std::string_view driver) const {
  if (driver.find('/') != std::string_view::npos) return std::string(driver);
  if (driver.empty()) return std::nullopt;
  const std::string* text = &FileText(files_.system_drivers);
  if (!HasSection(*text, driver)) text = &FileText(files_.user_drivers);
  for (const char* key : kLibraryKeys) {
    if (std::optional<std::string> library = Value(*text, driver, key)) return library;
  }
  return std::nullopt;
}
