#include "designer/OdbcIni.h"

#include <cstdlib>

#include "designer/KeyName.h"
#include "platform/RegularFile.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::optional<std::string> FileValue(const std::string& path, std::string_view section, std::string_view key) {
  if (path.empty()) return std::nullopt;
  platform::RegularFile file = platform::RegularFile::Open(path);
  std::string text;
  if (!file.ok() || !file.ReadAll(&text, OdbcIni::kMaxFileBytes)) return std::nullopt;
  return OdbcIni::Value(text, section, key);
}

std::string SystemFolder() {
  const std::string folder = Environment("ODBCSYSINI");
  return folder.empty() ? "/etc" : folder;
}

std::string UserFile() {
  const std::string named = Environment("ODBCINI");
  if (!named.empty()) return named;
  const std::string home = Environment("HOME");
  return home.empty() ? "" : home + "/.odbc.ini";
}

}  // namespace

std::optional<std::string> OdbcIni::Value(std::string_view text, std::string_view section,
                                          std::string_view key) {
  bool inside = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inside = close != std::string_view::npos && SameKey(Trimmed(line.substr(1, close - 1)), section);
      continue;
    }
    const size_t equals = line.find('=');
    if (!inside || equals == std::string_view::npos) continue;
    if (SameKey(Trimmed(line.substr(0, equals)), key)) return std::string(Trimmed(line.substr(equals + 1)));
  }
  return std::nullopt;
}

std::optional<std::string> OdbcIni::DataSourceValue(std::string_view name, std::string_view key) {
  if (std::optional<std::string> value = FileValue(UserFile(), name, key)) return value;
  return FileValue(SystemFolder() + "/odbc.ini", name, key);
}

std::optional<std::string> OdbcIni::DriverLibrary(std::string_view driver) {
  if (driver.find('/') != std::string_view::npos) return std::string(driver);
  if (driver.empty()) return std::nullopt;
  std::string file_name = Environment("ODBCINSTINI");
  if (file_name.empty()) file_name = "odbcinst.ini";
  return FileValue(SystemFolder() + "/" + file_name, driver, "Driver");
}
