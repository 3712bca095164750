// OdbcCatalog reads names from the catalogue of an open ODBC connection,
// through the driver's catalogue calls, and says the driver's error where
// one fails. The connection handle belongs to whoever opened it (here Qt's
// ODBC driver) and must outlive the object.
//
// Tables lists the names of one table type. A driver may give an empty
// list for a catalogue it could not read (the SQLite ODBC driver does, for
// a database another program holds locked); CheckReadable then asks for
// every column, which such a driver does fail.
//
// Columns lists exactly the columns of the named table: the name goes to
// SQLColumns as a search pattern with its wildcards ('_', '%') and the
// driver's escape character escaped, and only rows whose TABLE_NAME equals
// the name are kept, in case a driver ignores the escape. A driver finds
// no name longer than its own limit, nor one with a character outside the
// Basic Multilingual Plane: when such a name gives nothing, it is asked
// again with a pattern it can match (the name's first characters and '%',
// '_' for each such character), the exact name still picking the rows; rows
// that come but none of them the name's are an error.
#ifndef POSBRIDGE_DESIGNER_ODBCCATALOG_H_
#define POSBRIDGE_DESIGNER_ODBCCATALOG_H_

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class OdbcCatalog {
 public:
  // connection is an SQLHDBC.
  explicit OdbcCatalog(void* connection) : connection_(connection) {}

  // The names of the tables of `type` ("TABLE", "VIEW") in the driver's
  // order; nullopt with error() set when the driver fails.
  std::optional<QStringList> Tables(const QString& type);

  // Whether the driver lists the columns of every table; false with
  // error() set when it fails.
  bool CheckReadable();

  // The column names of table in the driver's order (empty for a table
  // that is not there); nullopt with error() set when the driver fails.
  std::optional<QStringList> Columns(const QString& table);

  const QString& error() const { return error_; }

 private:
  // The driver's search-pattern escape; empty when it has none.
  QString PatternEscape();
  // The pattern that matches table: its first `most` characters, then '%'
  // for the rest; with wide_as_any, '_' for a character outside the Basic
  // Multilingual Plane.
  QString Pattern(const QString& table, qsizetype most, bool wide_as_any);
  // SQLColumns for pattern, the rows of table kept; *listed_any tells
  // whether any row came.
  std::optional<QStringList> Lookup(const QString& pattern, const QString& table, bool* listed_any);
  // Runs call on a new statement (an SQLHSTMT) and read on it at each row
  // fetched; false with error() set (to fallback where the driver gives no
  // message) when the driver or read fails.
  bool EachRow(const std::function<short(void*)>& call, const std::function<bool(void*)>& read,
               const char* fallback);
  // error_ := the driver's messages for handle, else fallback.
  void SetError(short handle_type, void* handle, const char* fallback);

  void* connection_;
  QString error_;
};

#endif  // POSBRIDGE_DESIGNER_ODBCCATALOG_H_
