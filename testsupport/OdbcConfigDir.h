// For tests: points unixODBC's configuration at a folder of the test's own
// for the object's lifetime, so that no test reads or writes the machine's
// odbc.ini or odbcinst.ini, nor a user's: the system's files are
// folder/odbc.ini and folder/odbcinst.ini, the user's data sources
// folder/odbc.ini too (unixODBC would otherwise make ~/.odbc.ini in the
// password database's home) and the user's drivers folder/.odbcinst.ini
// ($HOME is the folder), both data sources' files searched (ODBCSEARCH
// unset). The variables are restored afterwards.
//
// The driver manager keeps the folder it first read for the rest of the
// process: a test that needs another one asks a program of its own.
#ifndef POSBRIDGE_TESTSUPPORT_ODBCCONFIGDIR_H_
#define POSBRIDGE_TESTSUPPORT_ODBCCONFIGDIR_H_

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class OdbcConfigDir {
 public:
  explicit OdbcConfigDir(const std::filesystem::path& folder) {
    for (const char* name : {"ODBCINI", "ODBCSYSINI", "ODBCINSTINI", "ODBCSEARCH", "HOME"}) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
    unsetenv("ODBCINSTINI");
    unsetenv("ODBCSEARCH");
    setenv("HOME", folder.c_str(), 1);
  }
  ~OdbcConfigDir() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      if (!value) unsetenv(name.c_str());
    }
  }
  OdbcConfigDir(const OdbcConfigDir&) = delete;
  OdbcConfigDir& operator=(const OdbcConfigDir&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_ODBCCONFIGDIR_H_
