/*
 * Tests ConnectionBuilder::Build using a fixture that makes a private temporary folder, writes an
 * odbc.ini and an odbcinst.ini into it, and points the ODBC configuration there through
 * testsupport::OdbcConfigDir. Each test walks a table of cases. Accepted strings are checked for
 * their exact driver_text, in which any DSN comes first, then the guard settings, then the rest.
 * Refused strings are checked for a fragment of the error message. Some files the builder would
 * open (databases and their -journal, -wal and -shm companions, configuration files, file DSNs)
 * are made as FIFOs, folders, devices or links, to check which kinds are refused by name.
 */
#include "designer/ConnectionBuilder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "testsupport/OdbcConfigDir.h"

namespace {

namespace fs = std::filesystem;

class ConnectionBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the trailing XXXXXX of its buffer in place, so pattern holds the real
    // folder name afterwards. A failed ASSERT here stops the test before any case builds paths
    // from dir_.
    std::string pattern = (fs::temp_directory_path() / "designer_builder.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The ODBC configuration read is the test's own.
    std::ofstream(dir_ / "odbc.ini") << "[posdsn]\nDriver=SQLite3\nTimeout=600000\n"
                                     << "[quickdsn]\nDriver=SQLite3\nTimeout=250\n";
    // none.so is never created in this folder. One refusal case later names this same path
    // directly as a braced DRIVER.
    std::ofstream(dir_ / "odbcinst.ini") << "[SQLite3]\nDriver=" << Path("none.so") << "\n";
    // Made last, after both files exist. It is held in an optional so that TearDown can end its
    // lifetime before the folder it refers to is removed.
    odbc_config_.emplace(dir_);
  }
  void TearDown() override {
    // Reset before remove_all, the reverse of the order in SetUp.
    odbc_config_.reset();
    fs::remove_all(dir_);
  }

  // A path under this test's own folder. Fixture files and the refusal cases both build their
  // names with it.
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // A static pass-through, so the cases below read the same whether or not they need the fixture.
  static std::optional<ConnectionBuilder::Connection> Build(const std::string& connection,
                                                            const std::string& password, std::string* error) {
    return ConnectionBuilder::Build(connection, password, error);
  }

  fs::path dir_;
  std::optional<testsupport::OdbcConfigDir> odbc_config_;
};

// The settings every ODBC driver_text is expected to open with, after a DSN if there is one. Its
// Timeout=1000 is the cap on the lock wait: the cases show a lower value from the string or data
// source replacing it, and a higher, negative or overflowing one leaving it as is.
constexpr const char* kGuard = "NoCreat=1;JournalMode=query;TraceFile=/dev/null;Timeout=1000";

TEST_F(ConnectionBuilderTest, GuardComesWhereTheDriverReadsItAndWritingKeysGo) {
  struct Case {
    std::string connection;
    const char* password;
    std::string driver_text;
  };
  const std::string g = kGuard;
  // Worked examples from the table: "Timeout=0250" lowers the guard to Timeout=250 with the
  // leading zero gone. quickdsn's 250 from odbc.ini lowers it the same way. But
  // "DSN=quickdsn;Timeout=600000" ends at 1000, because the string's own larger value counts over
  // the data source's and is then capped. A password holding ';' is appended braced, as PWD={p;w},
  // after UID.
  const Case cases[] = {
      {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};DATABASE=/nowhere/t.db\"", "",
       g + ";DRIVER={SQLite3};DATABASE=/nowhere/t.db"},
      {"Provider=MSDASQL;Data Source=posdsn;User ID=u", "p;w", "DSN=posdsn;" + g + ";UID=u;PWD={p;w}"},
      // The driver waits on a lock no longer than the guard's Timeout, also
      // where the string or the data source asks for more; less is kept.
      {"Extended Properties=\"DRIVER={SQLite3};Timeout=600000;Foo={a;TIMEOUT=900000}\"", "", g + ";DRIVER={SQLite3}"},
      {"Extended Properties=\"DRIVER={SQLite3};Timeout=0250\"", "",
       "NoCreat=1;JournalMode=query;TraceFile=/dev/null;Timeout=250;DRIVER={SQLite3}"},
      {"Extended Properties=\"DRIVER={SQLite3};Timeout=9999999999\"", "", g + ";DRIVER={SQLite3}"},
      // Past the largest number a wait is read into.
      {"Extended Properties=\"DRIVER={SQLite3};Timeout=99999999999999999999\"", "", g + ";DRIVER={SQLite3}"},
      {"Extended Properties=\"DRIVER={SQLite3};Timeout=-5\"", "", g + ";DRIVER={SQLite3}"},
      {"Data Source=quickdsn", "", "DSN=quickdsn;NoCreat=1;JournalMode=query;TraceFile=/dev/null;Timeout=250"},
      {"Extended Properties=\"DSN=quickdsn;Timeout=600000\"", "", "DSN=quickdsn;" + g},
      // Whatever the string sets for the guarded keys, and keys that write,
      // go, also where a reader splitting at every ';' would find them.
      {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};NoCreat=0;JournalMode=WAL;Foo={a;"
       "journalmode=wal};TRACEFILE=/tmp/t;SaveFile=/tmp/s.dsn;Bar={x;SAVEFILE=/tmp/s.dsn}\"",
       "", g + ";DRIVER={SQLite3}"},
      // A DRIVER hidden in a braced value goes; the key itself stays.
      {"Extended Properties=\"DRIVER={SQLite3};Foo={a;DRIVER=/tmp/fifo}\"", "", g + ";DRIVER={SQLite3}"},
      // Qt puts FILEDSN= in front of a name holding ".dsn" (also written
      // with a long s, which it folds to 's'); the name begins with ';'.
      {"Extended Properties=\"DRIVER={SQLite3};DATABASE=/x/a.d\xC5\xBFn.db\"", "",
       "FILEDSN=;" + g + ";DRIVER={SQLite3};DATABASE=/x/a.d\xC5\xBFn.db"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto built = Build(c.connection, c.password, &error);
    // ASSERT rather than EXPECT: the checks below dereference built, so the loop stops at the
    // first refused case.
    ASSERT_TRUE(built) << c.connection << ": " << error;
    EXPECT_EQ(built->kind, ConnectionBuilder::Kind::kOdbc);
    EXPECT_EQ(built->driver_text, c.driver_text) << c.connection;
    // The builder's own reader must find NoCreat=1 in every result, including the one that begins
    // with "FILEDSN=;" and the ones with a DSN in front.
    EXPECT_EQ(ConnectionBuilder::DriverSetting(built->driver_text, "nocreat"), "1") << c.connection;
  }
}

TEST_F(ConnectionBuilderTest, WhatCannotBeKeptIsRefusedWithAMessage) {
  // Fixtures for the refusals: a bare FIFO, a regular database, and three regular databases whose
  // -journal, -wal or -shm companion is a FIFO or a folder. Each database file itself is regular.
  const std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string db = Path("pos.db");
  std::ofstream(db) << "x";
  const std::string journal_fifo_db = Path("j.db");
  std::ofstream(journal_fifo_db) << "x";
  ASSERT_EQ(mkfifo((journal_fifo_db + "-journal").c_str(), 0600), 0);
  const std::string wal_dir_db = Path("w.db");
  std::ofstream(wal_dir_db) << "x";
  fs::create_directory(wal_dir_db + "-wal");
  const std::string shm_fifo_db = Path("s.db");
  std::ofstream(shm_fifo_db) << "x";
  ASSERT_EQ(mkfifo((shm_fifo_db + "-shm").c_str(), 0600), 0);
  const std::string odbc = "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};DATABASE=";
  // The longest string the driver reads whole, and one byte more.
  const std::string prefix = std::string(kGuard) + ";DRIVER={SQLite3};DATABASE=/t.db;Foo=";
  // The filler length that makes the first case's driver_text exactly kDriverBufferBytes - 1
  // bytes. With the 4096 the expected message implies, that is 4095 - prefix.size() bytes of 'a'.
  // One more 'a' gives the 4096 named in the second case's message.
  const size_t fits = ConnectionBuilder::kDriverBufferBytes - 1 - prefix.size();
  struct Case {
    std::string connection;
    std::string password;
    // A null message_part marks a case that must build; any other value must appear in the error
    // text.
    const char* message_part;  // nullptr: accepted
  };
  // The fits - 5 case with password "pw": driver_text is 4090 bytes, and ";PWD=pw" adds 7 bytes,
  // giving 4097, past 4095. The DSN={a;b} case is refused even though the braces would hold the
  // ';'.
  const Case cases[] = {
      {odbc + "/t.db;Foo=" + std::string(fits, 'a') + "\"", "", nullptr},
      {odbc + "/t.db;Foo=" + std::string(fits + 1, 'a') + "\"", "", "at most 4095 bytes of it, and it has 4096"},
      // UID and PWD count: Qt appends them.
      {odbc + "/t.db;Foo=" + std::string(fits - 5, 'a') + "\"", "pw", "too long"},
      {odbc + "/t.db;Foo=a" + std::string(1, '\0') + "b\"", "", "NUL byte"},
      {odbc + "/t.db\"", std::string("p\0w", 3), "NUL byte"},
      {odbc + "/t.db;Foo=\xFF\"", "", "not UTF-8"},
      {odbc + "/t.db;Foo=\xED\xA0\x80\"", "", "not UTF-8"},
      {odbc + "/t.db;Foo=\xC0\xAF\"", "", "not UTF-8"},  // '/' written long
      {"Provider=MSDASQL;Extended Properties=\"DRIVER=" + fifo + "\"", "", "a FIFO, not a regular file"},
      {"Provider=MSDASQL;Extended Properties=\"DRIVER={" + Path("none.so") + "}\"", "", "No such file"},
      {odbc + fifo + "\"", "", "a FIFO, not a regular file"},
      {odbc + journal_fifo_db + "\"", "", "-journal is a FIFO"},
      {odbc + wal_dir_db + "\"", "", "-wal is a folder"},
      {odbc + shm_fifo_db + "\"", "", "-shm is a FIFO"},
      {"Provider=SQLite;Data Source=" + shm_fifo_db, "", "-shm is a FIFO"},
      {"Provider=SQLite;Data Source=" + journal_fifo_db, "", "-journal is a FIFO"},
      {"Provider=SQLite;Data Source=" + wal_dir_db, "", "-wal is a folder"},
      {"Provider=SQLite;Data Source=" + db, "", nullptr},
      {"Provider=MSDASQL;Extended Properties=\"DSN={a;b};DATABASE=" + db + "\"", "", "cannot hold ';'"},
      // A string with neither a data source nor a driver: Qt would put
      // DSN= in front, and the driver would read no NoCreat.
      {"Provider=MSDASQL;Extended Properties=\"Foo=1\"", "", "would not read the settings"},
      {"Provider=Jet;Data Source=x", "", "Provider cannot be found"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto built = Build(c.connection, c.password, &error);
    if (!c.message_part) {
      ASSERT_TRUE(built) << c.connection.substr(0, 200) << ": " << error;
      if (built->kind == ConnectionBuilder::Kind::kOdbc) {
        // Only the ODBC acceptance sits exactly at the limit. The SQLite-provider acceptance
        // yields another kind, so its length is not checked.
        EXPECT_EQ(built->driver_text.size(), ConnectionBuilder::kDriverBufferBytes - 1);
      }
      continue;
    }
    // substr(0, 200) keeps failure output short, since some connection strings here run to
    // thousands of bytes.
    EXPECT_FALSE(built) << c.connection.substr(0, 200);
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.connection.substr(0, 200) << ": " << error;
  }
}

TEST_F(ConnectionBuilderTest, AnOdbcConfigurationFileThatIsNotARegularFileIsRefusedByName) {
  // Each case in a folder of its own (@ below): the system's files there,
  // and $HOME; the user's data sources there too unless ODBCINI says
  // otherwise.
  enum class Kind { kFifo, kFolder, kDevice, kLinkToFile, kFile };
  struct Case {
    const char* file;  // made in the case's folder
    Kind kind;
    std::vector<std::pair<const char*, const char*>> variables;
    std::string connection;
    const char* reason;  // nullptr: accepted
  };
  const std::string library = Path("lib.so");
  std::ofstream(library) << "x";
  const std::string by_name = "Extended Properties=\"DRIVER={SQLite3};DATABASE=/nowhere/t.db\"";
  const std::string by_path = "Extended Properties=\"DRIVER=" + library + ";DATABASE=/nowhere/t.db\"";
  const std::string by_source = "Data Source=posdsn";
  const std::string by_braced_source = "Extended Properties=\"DRIVER={SQLite3};Foo={a;DSN=posdsn}\"";
  // "@" is replaced by the case's own folder when the variable is set, so ODBCINI points into that
  // folder.
  const std::pair<const char*, const char*> own_sources = {"ODBCINI", "@/user.ini"};
  // Read with the reasons: a DRIVER given by name opens the driver list, and one given by path
  // does too. Only a data source name, even one braced inside Foo, opens the data-source files,
  // and ODBCSEARCH limits which of those is read.
  const Case cases[] = {
      {".odbcinst.ini", Kind::kFifo, {}, by_name, "a FIFO"},
      {"odbcinst.ini", Kind::kFifo, {}, by_path, "a FIFO"},
      {"inst.ini", Kind::kFifo, {{"ODBCINSTINI", "inst.ini"}}, by_path, "a FIFO"},
      {".odbcinst.ini", Kind::kFolder, {{"ODBCINSTINI", "inst.ini"}}, by_path, "a folder"},
      {"user.ini", Kind::kDevice, {own_sources}, by_source, "a character device"},
      {"odbc.ini", Kind::kFolder, {own_sources}, by_source, "a folder"},
      // The SQLite ODBC driver finds a data source's name in a braced value.
      {"user.ini", Kind::kFifo, {own_sources}, by_braced_source, "a FIFO"},
      // Files no one opens: a string without a data source's name opens
      // neither data sources' file.
      {"user.ini", Kind::kFifo, {own_sources}, by_name, nullptr},
      {"odbcinst.ini", Kind::kFifo, {{"ODBCINSTINI", "inst.ini"}}, by_name, nullptr},
      {"user.ini", Kind::kFifo, {own_sources, {"ODBCSEARCH", "ODBC_SYSTEM_DSN"}}, by_source, nullptr},
      {"odbc.ini", Kind::kFifo, {own_sources, {"ODBCSEARCH", "ODBC_USER_DSN"}}, by_source, nullptr},
      // One it cannot reach it reads as empty: $HOME is a file.
      {"home", Kind::kFile, {{"HOME", "@/home"}}, by_name, nullptr},
      {".odbcinst.ini", Kind::kLinkToFile, {}, by_name, nullptr},
  };
  int index = 0;
  for (const Case& c : cases) {
    // Each case gets a fresh folder, config1, config2 and so on, so files from one case cannot
    // answer for the next. index also labels failure output.
    const fs::path folder = dir_ / ("config" + std::to_string(++index));
    fs::create_directory(folder);
    const std::string path = (folder / c.file).string();
    switch (c.kind) {
      case Kind::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
      case Kind::kFolder:
        fs::create_directory(path);
        break;
      case Kind::kDevice:
        // A link to /dev/null. The expected reason, "a character device", shows the check looks
        // through links, as the kLinkToFile case relies on too.
        fs::create_symlink("/dev/null", path);
        break;
      case Kind::kLinkToFile:
        fs::create_symlink(Path("odbcinst.ini"), path);
        break;
      case Kind::kFile:
        std::ofstream(path) << "x";
        break;
    }
    // Made before the variables are set, and destroyed at the end of each iteration.
    testsupport::OdbcConfigDir config(folder);
    for (const auto& [name, value] : c.variables) {
      std::string text = value;
      if (text.front() == '@') text.replace(0, 1, folder.string());
      // The third argument 1 overwrites any value the variable already had.
      setenv(name, text.c_str(), 1);
    }
    std::string error;
    const auto built = Build(c.connection, "", &error);
    if (!c.reason) {
      EXPECT_TRUE(built) << index << " " << c.file << ": " << error;
      continue;
    }
    EXPECT_FALSE(built) << index << " " << c.file;
    // The whole message is compared, so the path and the reason must match exactly.
    EXPECT_EQ(error, "unable to read the ODBC configuration: " + path + ": " + c.reason + ", not a regular file");
  }
}

TEST_F(ConnectionBuilderTest, FileDsnIsReadUpToItsCapAndWithoutANulByte) {
  const std::string big = Path("big.dsn");
  {
    std::ofstream out(big);
    out << "[ODBC]\nDRIVER=SQLite3\n";
  }
  // Grows the file one byte past the cap. The padding is NUL bytes, yet the case looks for the
  // size message.
  fs::resize_file(big, ConnectionBuilder::kMaxFileDsnBytes + 1);
  const std::string nul = Path("nul.dsn");
  constexpr char kWithNul[] = "[ODBC]\nDRIVER=SQLite3\nDATABASE=/t.db\nFoo=a\0b\n";
  // sizeof - 1 drops only the literal's terminating NUL. Passing the length keeps the bytes after
  // the embedded one, which a plain char* conversion would cut off.
  std::ofstream(nul) << std::string(kWithNul, sizeof(kWithNul) - 1);
  const std::string latin1 = Path("latin1.dsn");
  std::ofstream(latin1) << "[ODBC]\nDRIVER=SQLite3\nDATABASE=/t.db\nDESCRIPTION=caf\xE9\n";
  const std::string bom = Path("bom.dsn");
  // A byte order mark and CRLF line ends. The expected driver_text shows the file's keys follow
  // the guard, with no FILEDSN key left.
  std::ofstream(bom) << "\xEF\xBB\xBF[ODBC]\r\nDRIVER=SQLite3\r\nDATABASE=/t.db\r\n";
  struct Case {
    std::string file;
    const char* message_part;
  };
  const Case cases[] = {
      {big, "larger than 1048576 bytes"},
      {nul, "NUL byte"},
      {latin1, "not UTF-8"},
      {bom, nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto built = Build("Provider=MSDASQL;Extended Properties=\"FILEDSN=" + c.file + "\"", "", &error);
    if (!c.message_part) {
      ASSERT_TRUE(built) << error;
      EXPECT_EQ(built->driver_text, std::string(kGuard) + ";DRIVER=SQLite3;DATABASE=/t.db");
      continue;
    }
    EXPECT_FALSE(built) << c.file;
    // The message names the file DSN's path before the reason.
    EXPECT_NE(error.find("unable to open file DSN: " + c.file + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
  }
}

}  // namespace
