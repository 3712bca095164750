// DatabaseSchema lists the table and column names of the database that a
// connection string names, through Qt SQL. It only reads names: it never
// reads or writes data, and the names it is given go to the driver's
// metadata calls only.
//
// Providers (the "Provider" key, without regard to case or a ".N" version):
//   SQLite    "Data Source" is a database file, opened read-only; a file that
//             does not exist is an error and is never created, and anything
//             but a regular file (or a link to one), such as a FIFO or a
//             device, is refused without waiting.
//   MSDASQL   ODBC through unixODBC: "Data Source" names a data source, or
//             "Extended Properties" (or "Data Source" itself) holds an ODBC
//             string such as "DRIVER={SQLite3};DATABASE=/data/pos.db";
//             opened in read-only access mode, and the driver is told not to
//             make a database file that is not there. A file DSN, named by
//             FILEDSN or by a data source name holding ".dsn", is read here
//             (a regular file only) and its keys used. A string without
//             "Provider" means MSDASQL.
// Any other provider is an error ("Provider cannot be found. ...").
// "User ID" is the user name. A password is taken only as an argument of
// Open, used for that opening and not kept. For ODBC both are quoted as
// ODBC values and come after every other key, so that they replace no key
// the string sets; but a driver that splits its string at every ';',
// braces or not (the SQLite ODBC driver), reads a "key=value" written in
// them as a key of its own when the string has not set that key before
// (a password "x};LoadExt=/lib.so;{" makes it load that library).
//
// Errors carry the driver's text. Needs a QCoreApplication.
#ifndef POSBRIDGE_DESIGNER_DATABASESCHEMA_H_
#define POSBRIDGE_DESIGNER_DATABASESCHEMA_H_

#include <QString>
#include <QStringList>
#include <optional>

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
  // order; nullopt with error() set on failure.
  std::optional<QStringList> Tables();
  // The column names of table in the driver's order (empty for a table
  // without columns or one that is not there); nullopt with error() set
  // when they cannot be listed. Any name only names: for SQLite it is a
  // bound value of the column query, never part of a statement; for ODBC
  // its '_' and '%' match only themselves.
  std::optional<QStringList> Columns(const QString& table);

  const QString& error() const { return error_; }

 private:
  enum class Kind { kSqlite, kOdbc };

  bool Fail(const QString& message);

  QString name_;  // this object's Qt SQL connection
  Kind kind_ = Kind::kSqlite;
  QString error_;
};

#endif  // POSBRIDGE_DESIGNER_DATABASESCHEMA_H_
