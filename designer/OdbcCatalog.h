// OdbcCatalog reads names from the catalogue of an open ODBC connection,
// through the driver's catalogue calls. The connection handle belongs to
// whoever opened it (here Qt's ODBC driver) and must outlive the object.
//
// Columns lists exactly the columns of the named table: the name goes to
// SQLColumns as a search pattern with its wildcards ('_', '%') and the
// driver's escape character escaped, and only rows whose TABLE_NAME equals
// the name are kept, in case a driver ignores the escape.
#ifndef POSBRIDGE_DESIGNER_ODBCCATALOG_H_
#define POSBRIDGE_DESIGNER_ODBCCATALOG_H_

#include <QString>
#include <QStringList>
#include <optional>

class OdbcCatalog {
 public:
  // connection is an SQLHDBC.
  explicit OdbcCatalog(void* connection) : connection_(connection) {}

  // The column names of table in the driver's order (empty for a table
  // that is not there); nullopt with error() set when the driver fails.
  std::optional<QStringList> Columns(const QString& table);

  const QString& error() const { return error_; }

 private:
  // The driver's search-pattern escape; empty when it has none.
  QString PatternEscape();
  // error_ := the driver's messages for handle.
  void SetError(short handle_type, void* handle);

  void* connection_;
  QString error_;
};

#endif  // POSBRIDGE_DESIGNER_ODBCCATALOG_H_
