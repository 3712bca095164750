// ConnectionBuilder turns the connection string the designer keeps (UTF-8)
// and a password typed for one opening into what a database driver is
// handed. It is the one place that keeps the designer's promise about a
// database: listing its names never creates, changes or waits on anything.
//
// Providers (the "Provider" key, without regard to case or a ".N" version):
//   SQLite    "Data Source" is a database file, opened read-only; it must
//             be a regular file (or a link to one).
//   MSDASQL   ODBC: "Extended Properties" (or "Data Source" when it holds
//             '=') is an ODBC string, else "Data Source" names a data
//             source. A file DSN (FILEDSN, or a data source name holding
//             ".dsn") is read here (a regular file of at most
//             kMaxFileDsnBytes, UTF-8, a byte order mark skipped) and its
//             keys are used, the string's going over them. No "Provider"
//             means MSDASQL.
// Any other provider is refused ("Provider cannot be found. ...").
//
// What is handed over, for ODBC the whole string as the driver manager and
// the driver receive it (Qt's ODBC driver adds "DSN=" or "FILEDSN=" in
// front of a name and UID and PWD after it; `odbc_name` is made so that
// this gives exactly `driver_text`):
//   - holds no NUL byte and is valid UTF-8;
//   - fits the SQLite ODBC driver's buffer (fewer than kDriverBufferBytes
//     bytes), which would otherwise cut it;
//   - begins with NoCreat=1, JournalMode=query, TraceFile=/dev/null and
//     Timeout=N (after the data source name where there is one): that
//     driver takes a key's first occurrence, also over the data source's
//     own settings, so it makes no database file, switches no journal
//     mode, writes no trace and waits at most kMaxLockWaitMs on a lock (N
//     is a smaller Timeout of the string, else of the data source, where
//     one is set); every other NoCreat, JournalMode, TraceFile, Timeout,
//     SAVEFILE (the driver manager's copy of the string to a file) and
//     FILEDSN goes, also one that a reader splitting at every ';' would
//     find in a braced value;
//   - names no FIFO, device or folder where something is opened: the ODBC
//     configuration files the driver manager opens (OdbcIni::CheckFiles),
//     a DRIVER that is a path (a regular file), the library the ODBC
//     configuration names for a driver or a data source, the database file
//     that the string names (else the data source's own, read by OdbcIni)
//     and the names SQLite opens beside it (-journal, -wal, -shm) are each
//     missing or a regular file.
// Anything that cannot be kept so is refused with a message; nothing is
// cut or changed silently. "User ID" is the user name; for ODBC the user
// name and password are braced where they hold syntax and come after
// every other key; the guard's keys come before them, but the SQLite ODBC
// driver, which splits at every ';', still reads a key the string has not
// set that is written in them (a password "x};LoadExt=/lib.so;{" makes it
// load that library).
#ifndef POSBRIDGE_DESIGNER_CONNECTIONBUILDER_H_
#define POSBRIDGE_DESIGNER_CONNECTIONBUILDER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class ConnectionBuilder {
 public:
  static constexpr const char* kNoProvider = "Provider cannot be found. It may not be properly installed.";
  // The SQLite ODBC driver copies its connection string into a buffer of
  // this many bytes, its terminator included.
  static constexpr size_t kDriverBufferBytes = 4096;
  // A file DSN holds a few lines; a larger file is refused before it is read.
  static constexpr size_t kMaxFileDsnBytes = 1 << 20;
  // The keys put first, in this order, before the lock wait.
  static constexpr const char* kGuardKeys = "NoCreat=1;JournalMode=query;TraceFile=/dev/null";
  // The SQLite ODBC driver waits this long (ms) for a lock another program
  // holds at each statement it runs, 100 s when not told. A listing of a
  // locked database makes four such waits (two while connecting, the table
  // list and the check that follows an empty one), so over ODBC it is
  // answered within the 5 s that the SQLite provider waits once.
  static constexpr unsigned kMaxLockWaitMs = 1000;

  enum class Kind { kSqlite, kOdbc };

  struct Connection {
    Kind kind = Kind::kSqlite;
    // The database file: for SQLite the one opened, for ODBC the DATABASE
    // the driver reads (from the string, else the data source), empty when
    // it has none.
    std::string database;
    // ODBC: the name given to Qt's ODBC driver, and the user name and
    // password it appends (empty when not given).
    std::string odbc_name;
    std::string user;
    std::string password;
    // ODBC: the string the driver manager receives.
    std::string driver_text;
  };

  // What connection and password give; nullopt with *error set when they
  // are refused.
  static std::optional<Connection> Build(std::string_view connection, std::string_view password,
                                         std::string* error);

  // For a connection the driver could not open: why its database file
  // cannot be ("unable to open database file: <path>: <reason>", as for
  // SQLite); nullopt when the file opens for reading or none is named.
  static std::optional<std::string> DatabaseFileError(const Connection& connection);

  // The value of key as the SQLite ODBC driver reads it from text: the
  // first segment, splitting at every ';' whatever braces say, whose name
  // is key (case ignored); the driver's reading stops at a segment without
  // '='. nullopt when it finds none.
  static std::optional<std::string> DriverSetting(std::string_view text, std::string_view key);

 private:
  static std::optional<Connection> BuildOdbc(const class ConnectionString& connection, std::string_view password,
                                             std::string* error);
  // Refuses the database file the driver will open, and the names SQLite
  // opens beside it, when one is there but is not a regular file.
  static bool CheckDatabaseFiles(const std::string& database, std::string* error);
};

#endif  // POSBRIDGE_DESIGNER_CONNECTIONBUILDER_H_
