#include "designer/DatabaseSchema.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "designer/ConnectionBuilder.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OdbcConfigDir.h"
#include "testsupport/RunCommand.h"

// Failures show Qt's strings as text.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

namespace fs = std::filesystem;

// The SQLite ODBC driver of the machine, where it is installed. The
// sanitizer build leaves it out: unixODBC unloads the driver with blocks it
// still holds, which the leak checker reports.
std::string SqliteOdbcDriver() {
#if defined(__SANITIZE_ADDRESS__)
  return {};
#endif
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                          "/usr/lib/odbc", "/usr/lib64"}) {
    const fs::path path = fs::path(dir) / "libsqlite3odbc.so";
    if (fs::exists(path)) return path.string();
  }
  return {};
}

// Lets go of a reader that waits on a FIFO: after a grace period it opens
// the FIFO for writing and closes it again, which ends a blocked open() or
// read(), until Stop(). Stop() tells whether it ever had to.
class FifoRelease {
 public:
  explicit FifoRelease(fs::path fifo) : fifo_(std::move(fifo)), thread_([this] { Run(); }) {}
  ~FifoRelease() { Stop(); }

  bool Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return acted_;
  }

 private:
  void Run() {
    const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (std::chrono::steady_clock::now() < grace) continue;
      const int fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) continue;
      acted_ = true;
      close(fd);
    }
  }

  const fs::path fifo_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> acted_{false};
  std::thread thread_;
};

// A second program that holds a database locked: the sqlite3 shell in an
// exclusive transaction, from the constructor until Release() or its
// deadline, when it is killed (and the lock goes with it).
class LockHolder {
 public:
  LockHolder(const fs::path& db, std::chrono::seconds deadline)
      : deadline_(std::chrono::steady_clock::now() + deadline) {
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0) return;
    if (pipe2(output, O_CLOEXEC) != 0) {
      close(input[0]);
      close(input[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    const std::string path = db.string();
    char* argv[] = {const_cast<char*>("sqlite3"), const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawnp(&pid_, "sqlite3", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
    if (pid_ < 0) return;
    watcher_ = std::thread([this] { Watch(); });
    constexpr std::string_view kHold = "BEGIN EXCLUSIVE;\nSELECT 'held';\n";
    if (write(input_, kHold.data(), kHold.size()) != static_cast<ssize_t>(kHold.size())) return;
    std::string said;
    char buffer[256];
    while (said.find("held\n") == std::string::npos) {
      pollfd ready = {output_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return;
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got <= 0) return;
      said.append(buffer, static_cast<size_t>(got));
    }
    held_ = said == "held\n";
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }

  // Ends the shell (the end of its input rolls the transaction back); true
  // when it had been killed at its deadline.
  bool Release() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (watcher_.joinable()) watcher_.join();
    if (output_ >= 0) close(output_);
    output_ = -1;
    return killed_;
  }

 private:
  // Reaps the shell when it ends, or kills it at the deadline.
  void Watch() {
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) return;
      if (std::chrono::steady_clock::now() >= deadline_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        killed_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  const std::chrono::steady_clock::time_point deadline_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool held_ = false;
  std::atomic<bool> killed_{false};
  std::thread watcher_;
};

class DatabaseSchemaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "designer_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "designer_db.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // unixODBC reads its driver list from here, so nothing outside the test
    // folder is read or changed.
    driver_ = SqliteOdbcDriver();
    std::ofstream(dir_ / "odbcinst.ini") << "[SQLite3]\nDriver=" << driver_ << "\n";
    std::ofstream(dir_ / "odbc.ini") << "[posdsn]\nDriver=SQLite3\nDatabase=" << Db().string()
                                     << "\n";
    odbc_config_.emplace(dir_);
    MakeDatabase();
  }

  void TearDown() override {
    odbc_config_.reset();
    fs::remove_all(dir_);
  }

  fs::path Db() const { return dir_ / "pos.db"; }

  void MakeDatabase() {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
      db.setDatabaseName(QString::fromStdString(Db().string()));
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec("CREATE TABLE POS_LOG_MASTER (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "SUMMA REAL, CHECK_NO TEXT, ARTICLE TEXT)"));
      ASSERT_TRUE(q.exec("CREATE TABLE POS_LOG_DETAIL (MASTER_ID INTEGER, QTY REAL)"));
      ASSERT_TRUE(q.exec("CREATE VIEW TOTALS AS SELECT SUMMA FROM POS_LOG_MASTER"));
      ASSERT_TRUE(q.exec("INSERT INTO POS_LOG_MASTER (SUMMA) VALUES (1.5)"));  // fills sqlite_sequence
      QString wide = "CREATE TABLE WIDE (C0 TEXT";
      for (int i = 1; i < 1000; ++i) wide += QStringLiteral(", C%1 TEXT").arg(i);
      ASSERT_TRUE(q.exec(wide + ")"));
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
  }

  // Runs statements on a new SQLite file at path.
  static void Execute(const fs::path& path, const QStringList& statements) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
      db.setDatabaseName(QString::fromStdString(path.string()));
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      for (const QString& statement : statements) ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
  }

  std::string OdbcOf(const fs::path& db) const { return "DRIVER={SQLite3};DATABASE=" + db.string(); }

  fs::path dir_;
  std::string driver_;
  std::optional<testsupport::OdbcConfigDir> odbc_config_;
};

const QStringList kTables = {"POS_LOG_MASTER", "POS_LOG_DETAIL", "TOTALS", "WIDE"};
const QStringList kMasterColumns = {"ID", "SUMMA", "CHECK_NO", "ARTICLE"};

TEST_F(DatabaseSchemaTest, SqliteFileListsUserTablesAndColumnsAndIsNotWritten) {
  const std::string before = testsupport::FileBytes(Db());
  DatabaseSchema schema;
  ASSERT_TRUE(schema.Open(QString::fromStdString("Provider=SQLite;Data Source=" + Db().string())))
      << schema.error().toStdString();
  const auto tables = schema.Tables();
  ASSERT_TRUE(tables);
  EXPECT_EQ(*tables, kTables);  // sqlite_sequence is a system table
  EXPECT_EQ(schema.Columns("POS_LOG_MASTER"), kMasterColumns);
  const auto wide = schema.Columns("WIDE");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->size(), 1000);
  EXPECT_EQ(wide->back(), "C999");
  EXPECT_EQ(schema.Columns("NO_SUCH_TABLE"), QStringList());
  EXPECT_EQ(schema.Columns("x\"); DROP TABLE POS_LOG_DETAIL; --"), QStringList());
  schema.Close();
  EXPECT_EQ(testsupport::FileBytes(Db()), before);
}

TEST_F(DatabaseSchemaTest, OdbcByDriverStringAndByDataSourceName) {
  if (driver_.empty()) GTEST_SKIP() << "no SQLite ODBC driver";
  const std::string before = testsupport::FileBytes(Db());
  for (const std::string& connection :
       {"Provider=MSDASQL.1;Extended Properties=\"DRIVER={SQLite3};DATABASE=" + Db().string() + "\"",
        std::string("Provider=MSDASQL;Data Source=posdsn"), std::string("Data Source=posdsn")}) {
    DatabaseSchema schema;
    ASSERT_TRUE(schema.Open(QString::fromStdString(connection))) << schema.error().toStdString();
    const auto tables = schema.Tables();
    ASSERT_TRUE(tables) << connection;
    EXPECT_TRUE(tables->contains("WIDE")) << connection;
    // The tables come first, in the driver's order, then the view (made
    // before WIDE): the list opens on a table.
    EXPECT_EQ(tables->front(), QStringLiteral("POS_LOG_MASTER")) << connection;
    EXPECT_EQ(tables->back(), QStringLiteral("TOTALS")) << connection;
    EXPECT_EQ(schema.Columns("POS_LOG_MASTER"), kMasterColumns) << connection;
  }
  EXPECT_EQ(testsupport::FileBytes(Db()), before);
}

TEST_F(DatabaseSchemaTest, FailuresCarryAMessageAndCreateNothing) {
  std::ofstream(dir_ / "text.db") << "these bytes are not a database, just text of some length\n";
  struct Case {
    std::string connection;
    const char* message_part;
  };
  const Case cases[] = {
      {"Provider=SQLite;Data Source=" + (dir_ / "missing.db").string(), "unable to open"},
      {"Provider=SQLite;Data Source=" + dir_.string(), ""},
      {"Provider=SQLite", "unable to open"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\pos.mdb", "Provider cannot be found"},
      {"garbage", "does not conform"},
      {"Provider=MSDASQL;Data Source=no_such_dsn", "not found"},
      // A driver that cannot be loaded is said to be so, whatever the
      // database it would have opened.
      {"Provider=MSDASQL;Extended Properties=\"DRIVER={NoSuchDriver};DATABASE=" + (dir_ / "missing.db").string() + "\"",
       "Can't open lib"},
  };
  for (const Case& c : cases) {
    DatabaseSchema schema;
    const bool opened = schema.Open(QString::fromStdString(c.connection));
    const bool listed = opened && schema.Tables().has_value();
    EXPECT_FALSE(listed) << c.connection;
    EXPECT_FALSE(schema.error().isEmpty()) << c.connection;
    EXPECT_TRUE(schema.error().contains(QLatin1String(c.message_part))) << schema.error().toStdString();
  }
  DatabaseSchema schema;
  ASSERT_TRUE(schema.Open(QString::fromStdString("Provider=SQLite;Data Source=" + (dir_ / "text.db").string())));
  EXPECT_FALSE(schema.Tables());
  EXPECT_TRUE(schema.error().contains("not a database")) << schema.error().toStdString();
  EXPECT_FALSE(fs::exists(dir_ / "missing.db"));
}

TEST_F(DatabaseSchemaTest, OdbcSqliteFileThatIsNotThereIsNotCreated) {
  if (driver_.empty()) GTEST_SKIP() << "no SQLite ODBC driver";
  DatabaseSchema schema;
  const fs::path missing = dir_ / "absent.db";
  schema.Open(QString::fromStdString("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};DATABASE=" +
                                     missing.string() + "\""));
  schema.Tables();
  schema.Close();
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(DatabaseSchemaTest, OddTableNamesListTheirColumnsAndAreNeverStatements) {
  // Names Qt's own quoting gets wrong, names that would be SQL if they
  // were pasted into a statement, and names that match others as patterns.
  struct Table {
    QString name;
    QStringList columns;
  };
  const Table tables[] = {
      {"br[ack]et", {"A", "B"}},
      {"a.b", {"C"}},
      {"\"lead", {"D"}},
      {"x\"); DROP TABLE KEEP; --", {"E"}},
      {"semi;colon)", {"F", "G"}},
      {"' OR 1=1 --", {"H"}},
      // Wildcards of a catalogue search pattern, and its usual escape.
      {"_ab", {"U"}},
      {"zab", {"Z"}},
      {"a%", {"PC"}},
      {"a\\b", {"BS"}},
      {"a_b", {"AB"}},
      {"a\\_b", {"BU"}},
  };
  const fs::path db = dir_ / "odd.db";
  QStringList statements = {"CREATE TABLE KEEP (K)"};
  for (const Table& t : tables) {
    QString quoted = t.name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    statements << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(quoted, t.columns.join(u','));
  }
  Execute(db, statements);
  const std::string before = testsupport::FileBytes(db);

  std::vector<std::string> connections = {"Provider=SQLite;Data Source=" + db.string()};
  if (!driver_.empty()) connections.push_back("Provider=MSDASQL;Extended Properties=\"" + OdbcOf(db) + "\"");
  for (const std::string& connection : connections) {
    DatabaseSchema schema;
    ASSERT_TRUE(schema.Open(QString::fromStdString(connection))) << schema.error().toStdString();
    for (const Table& t : tables) {
      EXPECT_EQ(schema.Columns(t.name), t.columns) << connection << " " << t.name.toStdString();
    }
    EXPECT_EQ(schema.Columns("KEEP\"); DROP TABLE KEEP; --"), QStringList()) << connection;
    EXPECT_EQ(schema.Tables()->size(), std::size(tables) + 1) << connection;
  }
  EXPECT_EQ(testsupport::FileBytes(db), before);
}

TEST_F(DatabaseSchemaTest, ColumnsThatCannotBeListedGiveTheDriversError) {
  // A view whose table is gone is listed, but its columns cannot be.
  const fs::path db = dir_ / "broken.db";
  Execute(db, {"CREATE TABLE T (X)", "CREATE VIEW V AS SELECT X FROM T", "DROP TABLE T"});
  DatabaseSchema schema;
  ASSERT_TRUE(schema.Open(QString::fromStdString("Provider=SQLite;Data Source=" + db.string())));
  ASSERT_EQ(schema.Tables(), QStringList{"V"});
  EXPECT_FALSE(schema.Columns("V"));
  EXPECT_TRUE(schema.error().contains("no such table")) << schema.error().toStdString();

  schema.Close();
  EXPECT_FALSE(schema.Columns("V"));
  EXPECT_FALSE(schema.error().isEmpty());
}

// SQLite's sqlite3_progress_handler, from the library that Qt's SQLite
// driver loaded (this test has no header of its own for it); nullptr when
// the driver carries its own copy.
using ProgressHandler = void (*)(void* db, int every, int (*callback)(void*), void* arg);
ProgressHandler SqliteProgressHandler() {
  void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
  return library ? reinterpret_cast<ProgressHandler>(dlsym(library, "sqlite3_progress_handler")) : nullptr;
}

TEST_F(DatabaseSchemaTest, AnErrorWhileSteppingTheColumnsIsReported) {
  DatabaseSchema schema;
  ASSERT_TRUE(schema.Open(QString::fromStdString("Provider=SQLite;Data Source=" + Db().string())));
  ASSERT_EQ(schema.Columns("WIDE")->size(), 1000);
  const ProgressHandler set_handler = SqliteProgressHandler();
  if (!set_handler) GTEST_SKIP() << "Qt's SQLite driver has its own SQLite";
  QSqlDatabase db;
  for (const QString& name : QSqlDatabase::connectionNames()) {
    if (name.startsWith(QLatin1String("maskwright-schema-"))) db = QSqlDatabase::database(name, false);
  }
  ASSERT_TRUE(db.isOpen());
  void* handle = *static_cast<void* const*>(db.driver()->handle().constData());

  // Counts the steps of the virtual machine, and interrupts the query once
  // it has made `limit` of them.
  struct Counter {
    long steps = 0;
    long limit = -1;
  } counter;
  const auto count = [](void* arg) -> int {
    auto* c = static_cast<Counter*>(arg);
    return ++c->steps == c->limit ? 1 : 0;
  };
  set_handler(handle, 1, count, &counter);
  ASSERT_EQ(schema.Columns("WIDE")->size(), 1000);
  // The last steps hand out the last rows of the sorted list, long after
  // the first row came: the interrupt falls on a later step.
  counter.limit = counter.steps - 8;
  counter.steps = 0;
  EXPECT_FALSE(schema.Columns("WIDE"));
  EXPECT_EQ(counter.steps, counter.limit);
  EXPECT_TRUE(schema.error().contains("interrupted")) << schema.error().toStdString();
  set_handler(handle, 0, nullptr, nullptr);
}

TEST_F(DatabaseSchemaTest, ErrorJoinsTheDriversTwoTexts) {
  std::ofstream(dir_ / "text.db") << "these bytes are not a database, just text of some length\n";
  DatabaseSchema schema;
  ASSERT_TRUE(schema.Open(QString::fromStdString("Provider=SQLite;Data Source=" + (dir_ / "text.db").string())));
  EXPECT_FALSE(schema.Tables());
  EXPECT_EQ(schema.error(), "Unable to execute statement: file is not a database");
}

TEST_F(DatabaseSchemaTest, OdbcUserNameAndPasswordAddNoKey) {
  if (driver_.empty()) GTEST_SKIP() << "no SQLite ODBC driver";
  // Appended as they stand, these would make the driver manager load a
  // library named Other; and a ".dsn" in them names no file DSN.
  const std::string user = ";User ID=\"u;DRIVER={Other};y=}\"";
  const std::string by_driver = "Provider=MSDASQL;Extended Properties=\"" + OdbcOf(Db()) + "\"";
  const std::string by_name = "Provider=MSDASQL;Data Source=posdsn";
  struct Case {
    std::string connection;
    const char* password;
  };
  const Case cases[] = {
      {by_driver + user, "pw;DRIVER={Other}=x}{"},
      {by_name + user, "pw;DRIVER={Other}=x}{"},
      {by_driver + user, "{pw.dsn}"},
      {by_name + user, "{pw.dsn}"},
      {by_name, "my.DSNpass"},
      {by_name + ";User ID=a.dsn", ""},
  };
  for (const Case& c : cases) {
    DatabaseSchema schema;
    const bool opened = schema.Open(QString::fromStdString(c.connection), QString::fromLatin1(c.password));
    EXPECT_FALSE(schema.error().contains("Other")) << schema.error().toStdString();
    EXPECT_TRUE(opened) << c.connection << " " << c.password << ": " << schema.error().toStdString();
    if (!opened) continue;
    const auto tables = schema.Tables();
    ASSERT_TRUE(tables) << c.connection;
    EXPECT_TRUE(tables->contains("POS_LOG_MASTER")) << c.connection;
  }
}

TEST_F(DatabaseSchemaTest, FileDsnsConnectAndAreReadWithoutWaiting) {
  if (driver_.empty()) GTEST_SKIP() << "no SQLite ODBC driver";
  const fs::path good = dir_ / "good.dsn";
  std::ofstream(good) << "; made by hand\n[ODBC]\nDRIVER = SQLite3\nDATABASE=" << Db().string() << "\n";
  const fs::path missing = dir_ / "new.db";
  const fs::path missing_dsn = dir_ / "missing.dsn";
  std::ofstream(missing_dsn) << "[ODBC]\nDRIVER=SQLite3\nDATABASE=" << missing.string() << "\n";
  const std::string by_file = "Provider=MSDASQL;Extended Properties=\"FILEDSN=";
  for (const std::string& connection : {
           by_file + good.string() + "\"",
           "Provider=MSDASQL;Data Source=" + good.string(),
           // The string's keys go over the file's.
           by_file + missing_dsn.string() + ";DATABASE=" + Db().string() + "\"",
       }) {
    DatabaseSchema schema;
    ASSERT_TRUE(schema.Open(QString::fromStdString(connection))) << connection << ": "
                                                                 << schema.error().toStdString();
    EXPECT_EQ(schema.Columns("POS_LOG_MASTER"), kMasterColumns) << connection;
  }

  // Read as the driver's keys, a file DSN is told not to create either.
  const fs::path fifo = dir_ / "fifo.dsn";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string file;
    const char* message_part;
  };
  const Case cases[] = {
      {missing_dsn.string(), "unable to open database file"},
      {(dir_ / "absent.dsn").string(), "No such file"},
      {fifo.string(), "a FIFO, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    FifoRelease release(fifo);
    DatabaseSchema schema;
    EXPECT_FALSE(schema.Open(QString::fromStdString(by_file + c.file + "\"")));
    EXPECT_FALSE(release.Stop()) << c.file << " was waited on";
    EXPECT_TRUE(schema.error().contains(QLatin1String(c.message_part))) << schema.error().toStdString();
  }
  EXPECT_FALSE(fs::exists(missing));

  // A string that names a data source cannot hold ".dsn" elsewhere (Qt
  // would pass it on as a file DSN); what the message offers works.
  const fs::path dotted = dir_ / "pos.dsn.db";
  fs::copy_file(Db(), dotted);
  DatabaseSchema schema;
  EXPECT_FALSE(schema.Open(QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=posdsn;DATABASE=%1\"")
                               .arg(QString::fromStdString(dotted.string()))));
  EXPECT_FALSE(schema.error().contains(QLatin1String("FILEDSN"))) << schema.error().toStdString();
  EXPECT_TRUE(schema.error().contains(QLatin1String("DRIVER="))) << schema.error().toStdString();
  ASSERT_TRUE(schema.Open(QString::fromStdString("Provider=MSDASQL;Extended Properties=\"" + OdbcOf(dotted) + "\"")))
      << schema.error().toStdString();
  EXPECT_EQ(schema.Columns("POS_LOG_MASTER"), kMasterColumns);
}

TEST_F(DatabaseSchemaTest, OnlyARegularFileIsOpenedAsASqliteDatabase) {
  const fs::path fifo = dir_ / "pos.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir_ / "fifo.link");
  fs::create_symlink(Db(), dir_ / "db.link");
  struct Case {
    fs::path path;
    const char* reason;  // nullptr: opens
  };
  const Case cases[] = {
      {fifo, "a FIFO, not a regular file"},
      {dir_ / "fifo.link", "a FIFO, not a regular file"},
      {"/dev/zero", "a character device, not a regular file"},
      {dir_, "a folder, not a regular file"},
      {dir_ / "missing.db", "No such file or directory"},
      {dir_ / "db.link", nullptr},
  };
  for (const Case& c : cases) {
    FifoRelease release(fifo);
    DatabaseSchema schema;
    const bool opened = schema.Open(QString::fromStdString("Provider=SQLite;Data Source=" + c.path.string()));
    const bool listed = opened && schema.Tables().has_value();
    EXPECT_FALSE(release.Stop()) << c.path << " was waited on";
    if (!c.reason) {
      EXPECT_TRUE(listed) << c.path << ": " << schema.error().toStdString();
      continue;
    }
    EXPECT_FALSE(listed) << c.path;
    EXPECT_EQ(schema.error(), QStringLiteral("unable to open database file: %1: %2")
                                  .arg(QString::fromStdString(c.path.string()), QLatin1String(c.reason)));
  }
}

TEST_F(DatabaseSchemaTest, NoOdbcPathCreatesADatabaseFileAndTheMissingFileIsNamed) {
  if (driver_.empty()) GTEST_SKIP() << "no SQLite ODBC driver";
  const fs::path missing = dir_ / "new.db";
  const QString named = QStringLiteral("unable to open database file: %1: No such file or directory")
                            .arg(QString::fromStdString(missing.string()));
  std::ofstream(dir_ / "odbc.ini", std::ios::app) << "[missingdsn]\nDriver=SQLite3\nDatabase=" << missing.string()
                                                  << "\n";
  for (const std::string& connection : {
           "Provider=MSDASQL;Data Source=\"" + OdbcOf(missing) + ";PWD=secret\"",
           "Provider=MSDASQL;Extended Properties=\"" + OdbcOf(missing) + ";NoCreat=0\"",
           // The SQLite ODBC driver splits at every ';', braces or not, and
           // takes the first NoCreat it meets.
           "Provider=MSDASQL;Extended Properties=\"" + OdbcOf(missing) + ";Foo={a;NoCreat=0}\"",
           "Provider=MSDASQL;Data Source=\"" + OdbcOf(missing) + ";Description={x;NoCreat=no}\"",
           std::string("Provider=MSDASQL;Data Source=missingdsn"),
           std::string("Data Source=missingdsn;User ID=\"u;NoCreat=0\""),
       }) {
    DatabaseSchema schema;
    EXPECT_FALSE(schema.Open(QString::fromStdString(connection))) << connection;
    EXPECT_EQ(schema.error(), named) << connection;
    schema.Close();
    EXPECT_FALSE(fs::exists(missing)) << connection;
    fs::remove(missing);
  }
  // The ODBC string in "Data Source" still reaches a database that is there.
  DatabaseSchema schema;
  ASSERT_TRUE(schema.Open(QString::fromStdString("Provider=MSDASQL;Data Source=\"" + OdbcOf(Db()) + "\"")))
      << schema.error().toStdString();
  EXPECT_EQ(schema.Columns("POS_LOG_MASTER"), kMasterColumns);
}

// Longer than a listing of a locked database may take: the lock's holder
// is killed then, and the listing that waited for it succeeds.
constexpr std::chrono::seconds kLockDeadline{15};

TEST_F(DatabaseSchemaTest, ADatabaseAnotherProgramHoldsLockedIsSaidToBeLocked) {
  // A data source that asks for ten minutes of waiting.
  std::ofstream(dir_ / "odbc.ini", std::ios::app) << "[patientdsn]\nDriver=SQLite3\nDatabase=" << Db().string()
                                                  << "\nTimeout=600000\n";
  std::vector<std::string> connections = {"Provider=SQLite;Data Source=" + Db().string()};
  if (!driver_.empty()) {
    connections.push_back("Provider=MSDASQL;Extended Properties=\"" + OdbcOf(Db()) + "\"");
    connections.push_back("Provider=MSDASQL;Data Source=patientdsn");
  }
  const std::string before = testsupport::FileBytes(Db());
  for (const std::string& connection : connections) {
    LockHolder holder(Db(), kLockDeadline);
    ASSERT_TRUE(holder.held()) << "sqlite3 did not take the lock";
    DatabaseSchema schema;
    const bool opened = schema.Open(QString::fromStdString(connection));
    const std::optional<QStringList> tables = opened ? schema.Tables() : std::nullopt;
    EXPECT_FALSE(holder.Release()) << connection << ": the lock's holder was killed at its deadline of "
                                   << kLockDeadline.count() << " s while the listing waited";
    EXPECT_FALSE(tables) << connection;
    EXPECT_TRUE(schema.error().contains(QLatin1String("database is locked"))) << connection << ": "
                                                                              << schema.error().toStdString();
  }
  EXPECT_EQ(testsupport::FileBytes(Db()), before);
}

}  // namespace

TEST_F(DatabaseSchemaTest, ListingCreatesChangesAndWaitsOnNothing) {
  if (driver_.empty()) GTEST_SKIP() << "no SQLite ODBC driver";
  const fs::path made = dir_ / "made.db";
  const std::string odbc = "Provider=MSDASQL;Extended Properties=\"";
  const std::string by_file = odbc + "FILEDSN=";
  const auto dsn_file = [&](const char* name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  };
  const std::string nul_value = dsn_file("nul.dsn", "[ODBC]\nDRIVER=SQLite3\nDATABASE=" + made.string() +
                                                        std::string("\nFoo=a\0b\n", 9));
  const std::string nul_line =
      dsn_file("nulline.dsn", "[ODBC]\nDRIVER=SQLite3\nDATABASE=" + made.string() + std::string("\n\0\n", 3));
  const std::string wal_dsn =
      dsn_file("wal.dsn", "[ODBC]\nDRIVER=SQLite3\nDATABASE=" + Db().string() + "\nJournalMode=WAL\n");
  const std::string bom_dsn =
      dsn_file("bom.dsn", "\xEF\xBB\xBF[ODBC]\r\nDRIVER=SQLite3\r\nDATABASE=" + Db().string() + "\r\n");
  const fs::path fifo = dir_ / "driver.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A valid database with a FIFO where SQLite looks for a hot journal.
  const fs::path beside = dir_ / "beside.db";
  fs::copy_file(Db(), beside);
  const fs::path journal = dir_ / "beside.db-journal";
  ASSERT_EQ(mkfifo(journal.c_str(), 0600), 0);
  // The same database named by a data source, and data sources and a
  // driver whose library is a FIFO.
  std::ofstream(dir_ / "odbc.ini", std::ios::app)
      << "[besidedsn]\nDriver=SQLite3\nDatabase=" << beside.string() << "\n"
      << "[fifodsn]\nDriver=" << fifo.string() << "\nDatabase=" << Db().string() << "\n"
      << "[fifodriverdsn]\nDriver=FifoDriver\nDatabase=" << Db().string() << "\n"
      << "[fifo64dsn]\nDriver=Fifo64Driver\nDatabase=" << Db().string() << "\n";
  std::ofstream(dir_ / "odbcinst.ini", std::ios::app)
      << "[FifoDriver]\nDriver=" << fifo.string() << "\n"
      << "[Fifo64Driver]\nDriver=" << driver_ << "\nDriver64=" << fifo.string() << "\n";
  // The user's own drivers.
  std::ofstream(dir_ / ".odbcinst.ini") << "[UserFifoDriver]\nDriver=" << fifo.string() << "\n";
  const auto filler = [&](size_t count) {
    return odbc + "DRIVER={SQLite3};DATABASE=" + made.string() + ";Foo=" + std::string(count, 'a') + "\"";
  };
  // The longest string that the driver reads whole.
  const size_t longest = ConnectionBuilder::kDriverBufferBytes - 1 -
                         std::string("NoCreat=1;JournalMode=query;TraceFile=/dev/null;Timeout=1000;").size() -
                         (filler(0).size() - odbc.size() - 1);
  struct Case {
    std::string connection;
    bool lists;
    const char* message_part;
    fs::path waited_on;
  };
  const Case cases[] = {
      {by_file + nul_value + "\"", false, "NUL byte", {}},
      {by_file + nul_line + "\"", false, "NUL byte", {}},
      {filler(longest + 1), false, "too long", {}},
      {filler(longest), false, "unable to open database file", {}},
      {odbc + OdbcOf(Db()) + ";JournalMode=WAL\"", true, nullptr, {}},
      {odbc + OdbcOf(Db()) + ";Foo={x;JournalMode=WAL}\"", true, nullptr, {}},
      {odbc + OdbcOf(Db()) + ";TraceFile=" + made.string() + "\"", true, nullptr, {}},
      {odbc + OdbcOf(Db()) + ";SAVEFILE=" + made.string() + "\"", true, nullptr, {}},
      {by_file + wal_dsn + "\"", true, nullptr, {}},
      {by_file + bom_dsn + "\"", true, nullptr, {}},
      {odbc + "DRIVER=" + fifo.string() + ";DATABASE=" + Db().string() + "\"", false, "a FIFO", fifo},
      {odbc + OdbcOf(beside) + "\"", false, "-journal is a FIFO", journal},
      {"Provider=SQLite;Data Source=" + beside.string(), false, "-journal is a FIFO", journal},
      {odbc + "DSN=besidedsn\"", false, "-journal is a FIFO", journal},
      {odbc + "DSN=fifodsn\"", false, "a FIFO", fifo},
      {odbc + "DSN=fifodriverdsn\"", false, "a FIFO", fifo},
      {odbc + "DRIVER={FifoDriver};DATABASE=" + Db().string() + "\"", false, "a FIFO", fifo},
      {odbc + "DSN=fifo64dsn\"", false, "a FIFO", fifo},
      {odbc + "DRIVER={UserFifoDriver};DATABASE=" + Db().string() + "\"", false, "a FIFO", fifo},
      {odbc + "DSN=posdsn\"", true, nullptr, {}},
  };
  const std::string before = testsupport::FileBytes(Db());
  for (const Case& c : cases) {
    const std::string shown = c.connection.substr(0, 160);
    FifoRelease release(c.waited_on.empty() ? fifo : c.waited_on);
    const auto start = std::chrono::steady_clock::now();
    DatabaseSchema schema;
    const bool opened = schema.Open(QString::fromStdString(c.connection));
    const std::optional<QStringList> tables = opened ? schema.Tables() : std::nullopt;
    schema.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << shown;
    EXPECT_FALSE(release.Stop()) << shown << " was waited on";
    EXPECT_FALSE(fs::exists(made)) << shown;
    fs::remove(made);
    EXPECT_EQ(testsupport::FileBytes(Db()), before) << shown;
    if (c.lists) {
      ASSERT_TRUE(tables) << shown << ": " << schema.error().toStdString();
      EXPECT_TRUE(tables->contains("POS_LOG_MASTER")) << shown;
      continue;
    }
    EXPECT_FALSE(tables) << shown;
    EXPECT_TRUE(schema.error().contains(QLatin1String(c.message_part))) << shown << ": "
                                                                        << schema.error().toStdString();
  }
  // The header's journal mode bytes say "rollback journal", as before.
  EXPECT_EQ(before.substr(18, 2), std::string("\x01\x01", 2));
}

TEST_F(DatabaseSchemaTest, LongAndWideTableNamesListTheirColumns) {
  const QString emoji = QString::fromUtf8("e\xF0\x9F\x98\x80");
  struct Table {
    QString name;
    QStringList columns;
  };
  const Table tables[] = {
      {QString(300, u'L'), {"A", "B"}},
      {QString(600, u'M'), {"C"}},
      {emoji, {"D"}},
      {QString(300, u'N') + emoji, {"E"}},
      {QString(299, u'O') + QString::fromUtf8("\xC3\xA9"), {"F"}},
  };
  const fs::path db = dir_ / "long.db";
  QStringList statements;
  for (const Table& t : tables) {
    statements << QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(t.name, t.columns.join(u','));
  }
  Execute(db, statements);
  // A name whose bytes are not UTF-8, made by the sqlite3 shell.
  std::string said;
  ASSERT_EQ(testsupport::RunCommand("sqlite3 " + db.string() + " 'CREATE TABLE \"bad\xFFname\" (G)'", &said), 0)
      << said;
  std::vector<std::string> connections = {"Provider=SQLite;Data Source=" + db.string()};
  if (!driver_.empty()) connections.push_back("Provider=MSDASQL;Extended Properties=\"" + OdbcOf(db) + "\"");
  for (const std::string& connection : connections) {
    DatabaseSchema schema;
    ASSERT_TRUE(schema.Open(QString::fromStdString(connection))) << schema.error().toStdString();
    const std::optional<QStringList> names = schema.Tables();
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), std::size(tables) + 1);
    // Qt's SQLite driver gives U+FFFD in place of the bytes; the driver
    // manager drops them, which no look-up can tell from a table without
    // columns.
    if (connection.find("SQLite;") != std::string::npos) {
      EXPECT_FALSE(schema.Columns(names->back())) << connection;
      EXPECT_TRUE(schema.error().contains(QLatin1String("not UTF-8"))) << schema.error().toStdString();
    }
    for (const Table& t : tables) {
      EXPECT_EQ(schema.Columns(t.name), t.columns) << connection << " " << t.name.size() << " "
                                                   << schema.error().toStdString();
    }
  }
}

#ifdef LIST_TABLES_PROGRAM
namespace {

// Generous: a refused listing ends in a fraction of a second, while one
// that reached a FIFO in the driver manager's open would wait for ever.
constexpr std::chrono::seconds kListingDeadline{10};

TEST_F(DatabaseSchemaTest, AnOdbcConfigurationFileThatIsAFifoIsRefusedByName) {
  // The driver manager opens its configuration files at the first
  // connection of a process, each with a plain open that waits on a FIFO:
  // each case lists in a program of its own, the system's files in sys/,
  // $HOME and $ODBCINI in home/.
  const fs::path library = dir_ / "lib.so";
  std::ofstream(library) << "not a library: never loaded";
  const std::string odbc = "Provider=MSDASQL;Extended Properties=\"DRIVER=";
  const std::string database = ";DATABASE=" + Db().string() + "\"";
  struct Case {
    const char* fifo;  // in the case's folder; nullptr: none
    std::string connection;
    bool lists;
  };
  std::vector<Case> cases = {
      // The driver is the system's, the user's drivers file is a FIFO.
      {"home/.odbcinst.ini", odbc + "{SQLite3}" + database, false},
      // No driver name to look up, and still the system's drivers file is
      // opened.
      {"sys/odbcinst.ini", odbc + library.string() + database, false},
      // Opened to be written, when it is missing to make it.
      {"home/odbc.ini", "Provider=MSDASQL;Data Source=posdsn", false},
      // The SQLite ODBC driver reads a data source's settings where it
      // finds a name, in a braced value too.
      {"home/odbc.ini", odbc + "{SQLite3};Foo={a;DSN=posdsn}" + database, false},
  };
  if (!driver_.empty()) {
    cases.push_back({nullptr, odbc + "{SQLite3}" + database, true});
    // A string without a data source's name opens no data sources' file.
    cases.push_back({"home/odbc.ini", odbc + "{SQLite3}" + database, true});
  }
  int index = 0;
  for (const Case& c : cases) {
    const fs::path folder = dir_ / ("listing" + std::to_string(++index));
    fs::create_directories(folder / "sys");
    fs::create_directories(folder / "home");
    if (c.fifo) {
      ASSERT_EQ(mkfifo((folder / c.fifo).c_str(), 0600), 0);
    }
    if (!fs::exists(folder / "sys/odbcinst.ini")) {
      std::ofstream(folder / "sys/odbcinst.ini") << "[SQLite3]\nDriver=" << (driver_.empty() ? library.string() : driver_)
                                                 << "\n";
    }
    std::ofstream(folder / "sys/odbc.ini") << "[posdsn]\nDriver=SQLite3\nDatabase=" << Db().string() << "\n";
    const std::vector<std::string> environment = testsupport::EnvironmentWith({
        {"ODBCSYSINI", (folder / "sys").string()},
        {"ODBCINI", (folder / "home/odbc.ini").string()},
        {"HOME", (folder / "home").string()},
        {"ODBCINSTINI", std::nullopt},
        {"ODBCSEARCH", std::nullopt},
    });
    const std::string what = (c.fifo ? c.fifo : "no FIFO") + std::string(": ") + c.connection;
    testsupport::ChildProcess listing({LIST_TABLES_PROGRAM, c.connection}, environment);
    ASSERT_TRUE(listing.started()) << listing.error();
    if (!listing.WaitForExit(kListingDeadline)) {
      listing.Stop();
      ADD_FAILURE() << what << ": the listing still waited after " << kListingDeadline.count() << " s";
      continue;
    }
    if (c.lists) {
      EXPECT_EQ(*listing.status(), 0) << what << ": " << listing.output();
      EXPECT_NE(listing.output().find("POS_LOG_MASTER\n"), std::string::npos) << what << ": " << listing.output();
      continue;
    }
    EXPECT_EQ(testsupport::DescribeStatus(*listing.status()), "exit status 1") << what;
    EXPECT_EQ(listing.output(),
              "unable to read the ODBC configuration: " + (folder / c.fifo).string() + ": a FIFO, not a regular file\n")
        << what;
  }
}

}  // namespace
#endif  // LIST_TABLES_PROGRAM
