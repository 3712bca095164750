// DatabaseSchema lists the table and column names of the database that a
// connection string names, through Qt SQL. It only reads names: it never
// reads or writes data, and the names it is given go to the driver's
// metadata calls only.
//
// What the driver is handed comes from ConnectionBuilder, which keeps the
// promise that listing names creates, changes and waits on nothing, and
// refuses what it cannot keep so. SQLite files are opened read-only, ODBC
// connections in read-only access mode.
//
// Errors carry the driver's text, also where Qt drops it (an ODBC table
// list). A database another program holds locked is waited for only
// briefly (5 s over SQLite; over ODBC ConnectionBuilder's lock wait at each
// of the driver's statements), then "database is locked" is the error. A
// database file that the SQLite ODBC driver cannot open is named with the
// reason, as over SQLite. Needs a QCoreApplication.
#ifndef POSBRIDGE_DESIGNER_DATABASESCHEMA_H_
#define POSBRIDGE_DESIGNER_DATABASESCHEMA_H_

#include <QString>
#include <QStringList>
#include <optional>

class QSqlDatabase;

class DatabaseSchema {
 public:
  static constexpr const char* kNoProvider =
      "Provider cannot be found. It may not be properly installed.";

  DatabaseSchema();
  ~DatabaseSchema();
  DatabaseSchema(const DatabaseSchema&) = delete;
  DatabaseSchema& operator=(const DatabaseSchema&) = delete;

  // Closes what is open, then opens the database of connection (UTF-8).
  // False with error() set when it cannot be opened.
  bool Open(const QString& connection, const QString& password = QString());
  void Close();
  bool IsOpen() const;

  // The user tables and views (system tables left out) in the driver's
  // order, over ODBC the tables before the views; nullopt with error() set
  // on failure.
  std::optional<QStringList> Tables();
  // The column names of table in the driver's order (empty for a table
  // without columns or one that is not there); nullopt with error() set
  // when they cannot be listed (also for a name holding U+FFFD that lists
  // nothing: the driver's name was not UTF-8). Any name only names: for SQLite it is a
  // bound value of the column query, never part of a statement; for ODBC
  // its '_' and '%' match only themselves.
  std::optional<QStringList> Columns(const QString& table);

  const QString& error() const { return error_; }

 private:
  enum class Kind { kSqlite, kOdbc };

  bool Fail(const QString& message);
  std::optional<QStringList> ColumnsOf(const QString& table);
  std::optional<QStringList> OdbcTables(const QSqlDatabase& db);

  QString name_;  // this object's Qt SQL connection
  Kind kind_ = Kind::kSqlite;
  QString error_;
};

#endif  // POSBRIDGE_DESIGNER_DATABASESCHEMA_H_
