/*
 * Tests OdbcIni at three levels: the static Value and HasSection parsing on an inline text,
 * DataSourceValue and DriverLibrary over four real files written into a temporary folder, and
 * Locate under a range of environments. One test runs unixODBC's isql in a process of its own
 * against the same files. It then checks that the library isql fails to load is the one OdbcIni
 * names, so the two readings are compared directly. The Locate test runs each case through
 * AsOtherUser, which returns each case's result as an integer status; mismatched paths come back
 * as bits of that status.
 */
#include "designer/OdbcIni.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "testsupport/AsOtherUser.h"
#include "testsupport/OdbcConfigDir.h"
#include "testsupport/RunCommand.h"

namespace {

namespace fs = std::filesystem;

TEST(OdbcIniTest, ValueIsReadFromItsOwnSectionWithoutRegardToCase) {
  // Each line tests one parsing rule: a comment line, CR LF ends, section and key names padded
  // with spaces, a key of a later section, and an empty value.
  const std::string text =
      "; a comment\n"
      "[Other]\nDatabase=/other.db\n"
      "[ PosDsn ]\r\n"
      "  DATABASE = /pos.db \r\n"
      "Driver=SQLite3\n"
      "Empty=\n"
      "[Next]\nTimeout=5\n";
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  // The Timeout row shows that a key counts only for the section it is under. The Empty row shows
  // that an empty value is no value.
  const Case cases[] = {
      {"posdsn", "database", "/pos.db"},
      {"POSDSN", "Driver", "SQLite3"},
      {"other", "Database", "/other.db"},
      {"posdsn", "Timeout", std::nullopt},  // the next section's
      {"posdsn", "Empty", std::nullopt},
      {"missing", "Database", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key);
    EXPECT_EQ(OdbcIni::Value(text, c.section, c.key), c.value);
  }
  // HasSection matches only section lines. "Database" appears only as a key, so it is not a
  // section.
  EXPECT_TRUE(OdbcIni::HasSection(text, "next"));
  EXPECT_FALSE(OdbcIni::HasSection(text, "Database"));
}

// Each test gets a fresh mkdtemp folder, which TearDown removes with everything in it.
class OdbcIniFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "designer_odbcini.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's path. The
    // ASSERT stops SetUp before dir_ is set when mkdtemp fails.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An OdbcIni over four files of the test's folder holding these texts.
  OdbcIni Ini(const std::string& user_sources, const std::string& system_sources,
              const std::string& system_drivers, const std::string& user_drivers) {
    // Each call gets its own numbered subfolder from cases_. An object built earlier reads its
    // files lazily, and a later case never overwrites those files.
    const fs::path folder = dir_ / std::to_string(++cases_);
    fs::create_directory(folder);
    // The order follows the Files members: user_sources, system_sources, system_drivers,
    // user_drivers.
    const OdbcIni::Files files = {(folder / "user.ini").string(), (folder / "odbc.ini").string(),
                                  (folder / "odbcinst.ini").string(), (folder / "user_odbcinst.ini").string()};
    // Binary mode writes the text byte for byte. An empty text still creates an empty file, which
    // reads as having no sections.
    std::ofstream(files.user_sources, std::ios::binary) << user_sources;
    std::ofstream(files.system_sources, std::ios::binary) << system_sources;
    std::ofstream(files.system_drivers, std::ios::binary) << system_drivers;
    std::ofstream(files.user_drivers, std::ios::binary) << user_drivers;
    return OdbcIni(files);
  }

  fs::path dir_;
  int cases_ = 0;
};

// The answers below are what unixODBC gives for the same files
// (DatabaseSchema_test asks the driver manager itself).
TEST_F(OdbcIniFilesTest, DataSourceKeysAreTheUsersWhereItHasThem) {
  // The padding makes the file one byte over kMaxFileBytes. Its valid [d] section is therefore
  // ignored, and the system's value is expected.
  std::string oversized = "[d]\nDatabase=/user.db\n";
  oversized.resize(OdbcIni::kMaxFileBytes + 1, '\n');
  const std::string system = "[d]\nDriver=/system.so\nDatabase=/system.db\n";
  struct Case {
    const char* what;
    std::string user;
    const char* key;
    std::optional<std::string> value;
  };
  // "[D]" matches "d" without regard to case. An empty user value falls through to the system's
  // file, as a missing key does.
  const Case cases[] = {
      {"defined in both", "[D]\nDatabase=/user.db\n", "Database", "/user.db"},
      {"a key the user's section lacks", "[d]\nDatabase=/user.db\n", "Driver", "/system.so"},
      {"an empty value in the user's", "[d]\nDatabase=\n", "Database", "/system.db"},
      {"another section in the user's", "[e]\nDatabase=/user.db\n", "Database", "/system.db"},
      {"a user's file over the cap", oversized, "Database", "/system.db"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ini(c.user, system, "", "").DataSourceValue("d", c.key), c.value) << c.what;
  }
  // With every file empty, no section is found anywhere.
  EXPECT_EQ(Ini("", "", "", "").DataSourceValue("d", "Database"), std::nullopt);
}

TEST_F(OdbcIniFilesTest, ADriversLibraryIsItsDriver64ElseItsDriverFromTheFirstFileWithItsSection) {
  struct Case {
    const char* what;
    const char* system;
    const char* user;
    std::optional<std::string> library;
  };
  // The first file with the section decides the library. In "both files", the system's plain
  // Driver wins over the user's Driver64. When the system's section names no library, the user's
  // file is not consulted and the result is nullopt.
  const Case cases[] = {
      {"Driver64 first", "[X]\nDriver=/drv.so\nDriver64=/drv64.so\n", "", "/drv64.so"},
      {"an empty Driver64", "[x]\nDriver64=\nDriver=/drv.so\n", "", "/drv.so"},
      {"only the user's file", "[Y]\nDriver=/y.so\n", "[X]\nDriver=/user.so\nDriver64=/user64.so\n", "/user64.so"},
      {"both files", "[X]\nDriver=/system.so\n", "[X]\nDriver64=/user64.so\n", "/system.so"},
      {"the system's section names none", "[X]\nSetup=/setup.so\n", "[X]\nDriver=/user.so\n", std::nullopt},
      {"neither file", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ini("", "", c.system, c.user).DriverLibrary("X"), c.library) << c.what;
  }
  // A name holding '/' is returned as it is, without looking at the files. An empty name gives
  // nullopt.
  const OdbcIni ini = Ini("", "", "[X]\nDriver=/drv.so\n", "");
  EXPECT_EQ(ini.DriverLibrary("/usr/lib/libdriver.so"), "/usr/lib/libdriver.so");
  EXPECT_EQ(ini.DriverLibrary(""), std::nullopt);
}

// Sets each "NAME=value" of a line of them ('@' standing for folder), for
// the calling scope; OdbcConfigDir puts the variables back.
void SetVariables(const char* variables, const fs::path& folder) {
  // Words are split on whitespace, and each is split at its first '='. For example,
  // "ODBCINSTINI=inst.ini" sets ODBCINSTINI to inst.ini. An empty line of variables sets nothing.
  std::istringstream words(variables);
  std::string word;
  while (words >> word) {
    const size_t equals = word.find('=');
    std::string value = word.substr(equals + 1);
    if (!value.empty() && value.front() == '@') value.replace(0, 1, folder.string());
    setenv(word.substr(0, equals).c_str(), value.c_str(), 1);
  }
}

TEST_F(OdbcIniFilesTest, TheDriverManagerLoadsTheLibraryOdbcIniNames) {
  // unixODBC's own isql, in a process of its own (the driver manager keeps
  // what it read for the process), connects to a data source whose driver
  // library is not there and says which one it tried to load; OdbcIni
  // finds its files in the same environment. DSN and DRV stand for the
  // case's data source and driver, @ for its folder. The system's files are
  // in system/, $HOME and $ODBCINI (user.ini) in the case's folder.
  std::string said;
  // When isql cannot run, the test is skipped rather than failed.
  if (testsupport::RunCommand("isql --version", &said) != 0) GTEST_SKIP() << "no isql: " << said;
  struct Case {
    const char* what;
    const char* variables;
    const char* user_sources;
    const char* system_sources;
    const char* system_drivers;
    const char* user_drivers;
    const char* library;  // in the case's folder
  };
  const Case cases[] = {
      {"a data source in both files", "", "[DSN]\nDriver=@/user.so\n", "[DSN]\nDriver=@/system.so\n", "", "",
       "user.so"},
      {"a key the user's section lacks", "", "[DSN]\nDatabase=/x.db\n", "[DSN]\nDriver=@/system.so\n", "", "",
       "system.so"},
      {"the system's data sources only", "ODBCSEARCH=ODBC_SYSTEM_DSN", "[DSN]\nDriver=@/user.so\n",
       "[DSN]\nDriver=@/system.so\n", "", "", "system.so"},
      {"Driver64 first", "", "[DSN]\nDriver=DRV\n", "", "[DRV]\nDriver=@/drv.so\nDriver64=@/drv64.so\n", "",
       "drv64.so"},
      {"an empty Driver64", "", "[DSN]\nDriver=DRV\n", "", "[DRV]\nDriver64=\nDriver=@/drv.so\n", "", "drv.so"},
      {"a driver of the user's own", "", "[DSN]\nDriver=DRV\n", "", "[OTHER]\nDriver=@/other.so\n",
       "[DRV]\nDriver=@/user.so\n", "user.so"},
      {"a driver of the user's own, ODBCINSTINI set", "ODBCINSTINI=inst.ini", "[DSN]\nDriver=DRV\n", "",
       "[OTHER]\nDriver=@/other.so\n", "[DRV]\nDriver=@/user.so\n", "user.so"},
      {"a driver in both files", "", "[DSN]\nDriver=DRV\n", "", "[DRV]\nDriver=@/system.so\n",
       "[DRV]\nDriver64=@/user64.so\n", "system.so"},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Each case writes into its own caseN folder, so files left by one case never answer for
    // another.
    const fs::path folder = dir_ / ("case" + std::to_string(++index));
    fs::create_directories(folder / "system");
    testsupport::OdbcConfigDir config(folder / "system");
    // ODBCINI and HOME point into the case's folder, so both isql and OdbcIni use user.ini and
    // this folder's .odbcinst.ini.
    setenv("ODBCINI", (folder / "user.ini").c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    SetVariables(c.variables, folder);
    // This is read after SetVariables, so the system drivers' file is written under the name that
    // ODBCINSTINI gives, if it gives one.
    const char* drivers_name = getenv("ODBCINSTINI");
    const auto write = [&](const std::string& name, std::string text) {
      // The folder last: its name may hold the other marks.
      for (const auto& [mark, by] : {std::pair<std::string, std::string>{"DSN", "dsn"},
                                     {"DRV", "drv"}, {"@", folder.string()}}) {
        // The search resumes after the inserted text, so a replacement that contains its own mark
        // cannot loop. For example, "Driver=DRV" becomes "Driver=drv".
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
          text.replace(at, mark.size(), by);
        }
      }
      std::ofstream(folder / name) << text;
    };
    write("user.ini", c.user_sources);
    write("system/odbc.ini", c.system_sources);
    write(std::string("system/") + (drivers_name ? drivers_name : "odbcinst.ini"), c.system_drivers);
    write(".odbcinst.ini", c.user_drivers);
    const std::string library = (folder / c.library).string();

    // The input comes from /dev/null, so isql does not wait for input. The missing library makes
    // it print "Can't open lib '<path>'".
    const int status = testsupport::RunCommand("isql -v dsn < /dev/null", &said);
    EXPECT_NE(said.find("Can't open lib '" + library + "'"), std::string::npos)
        << c.what << ": exit " << status << ", " << said;
    // The object is default-constructed, so it calls Locate in this process's environment, as isql
    // found its files.
    const OdbcIni ini;
    // The Driver value is either a path or a driver name, and DriverLibrary resolves both.
    // value_or("") turns a missing Driver into nullopt.
    EXPECT_EQ(ini.DriverLibrary(ini.DataSourceValue("dsn", "Driver").value_or("")), library) << c.what;
  }
}

TEST_F(OdbcIniFilesTest, TheFilesAreFoundWhereUnixOdbcLooks) {
  // Run as a user who is not root, with a $HOME of the test's own: the
  // user's data sources are in the home the password database gives, which
  // is not $HOME. A variable set to nothing counts as set, but ODBCINI.
  const passwd* other = getpwuid(geteuid() == 0 ? testsupport::kNobody : getuid());
  ASSERT_NE(other, nullptr);
  const std::string password_home = other->pw_dir;
  const std::string home = dir_.string();
  // If these were equal, a Locate that used $HOME for the user's data sources would pass
  // unnoticed.
  ASSERT_NE(password_home, home);
  const char* unset = nullptr;
  struct Case {
    const char* odbcini;
    const char* odbcsysini;
    const char* odbcinstini;
    const char* odbcsearch;
    const char* home;
    OdbcIni::Files files;
  };
  // In the all-empty case, ODBCINI counts as unset, so the password home is used. ODBCSYSINI ""
  // gives "/odbc.ini", "" + "/" + "" gives "/", and HOME "" gives "/.odbcinst.ini". The last case
  // shows that ODBCSEARCH is compared with case, so "odbc_user_dsn" searches both files.
  const Case cases[] = {
      {unset, unset, unset, unset, home.c_str(),
       {password_home + "/.odbc.ini", "/etc/odbc.ini", "/etc/odbcinst.ini", home + "/.odbcinst.ini"}},
      {unset, unset, unset, unset, unset,
       {password_home + "/.odbc.ini", "/etc/odbc.ini", "/etc/odbcinst.ini", "/home/.odbcinst.ini"}},
      {"/u/my.ini", "/s", "inst.ini", unset, home.c_str(),
       {"/u/my.ini", "/s/odbc.ini", "/s/inst.ini", home + "/.odbcinst.ini"}},
      {"", "", "", unset, "", {password_home + "/.odbc.ini", "/odbc.ini", "/", "/.odbcinst.ini"}},
      {"/u/my.ini", "/s", unset, "ODBC_SYSTEM_DSN", home.c_str(),
       {"", "/s/odbc.ini", "/s/odbcinst.ini", home + "/.odbcinst.ini"}},
      {"/u/my.ini", "/s", unset, "ODBC_USER_DSN", home.c_str(),
       {"/u/my.ini", "", "/s/odbcinst.ini", home + "/.odbcinst.ini"}},
      {"/u/my.ini", "/s", unset, "odbc_user_dsn", home.c_str(),
       {"/u/my.ini", "/s/odbc.ini", "/s/odbcinst.ini", home + "/.odbcinst.ini"}},
  };
  int index = 0;
  for (const Case& c : cases) {
    ++index;
    const int status = testsupport::AsOtherUser([&] {
      const auto set = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        if (!value) unsetenv(name);
      };
      set("ODBCINI", c.odbcini);
      set("ODBCSYSINI", c.odbcsysini);
      set("ODBCINSTINI", c.odbcinstini);
      set("ODBCSEARCH", c.odbcsearch);
      set("HOME", c.home);
      const OdbcIni::Files files = OdbcIni::Locate();
      // Each mismatched path sets its own bit. For example, a status of 6 means both system paths
      // differ.
      int wrong = 0;
      if (files.user_sources != c.files.user_sources) wrong |= 1;
      if (files.system_sources != c.files.system_sources) wrong |= 2;
      if (files.system_drivers != c.files.system_drivers) wrong |= 4;
      if (files.user_drivers != c.files.user_drivers) wrong |= 8;
      return wrong;
    });
    EXPECT_EQ(status, 0) << "case " << index << " (1 user sources, 2 system sources, 4 system drivers, "
                         << "8 user drivers)";
  }
}

}  // namespace
