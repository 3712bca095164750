#include "designer/DatabaseSchema.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "designer/ConnectionBuilder.h"
#include "designer/OdbcCatalog.h"

namespace {

constexpr const char* kSqliteDriver = "QSQLITE";
constexpr const char* kOdbcDriver = "QODBC";
constexpr const char* kSqliteReadOnly = "QSQLITE_OPEN_READONLY";
constexpr const char* kOdbcReadOnly = "SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY";
constexpr const char* kNotUtf8Name =
    "The columns of this table cannot be read: its name is not UTF-8 text.";
constexpr const char* kClosed = "Operation is not allowed when the object is closed.";
// The table types listed over ODBC, tables first.
constexpr const char* kOdbcTables = "TABLE";
constexpr const char* kOdbcViews = "VIEW";
// ODBC drivers begin their messages with their own tag; this is the SQLite
// ODBC driver's.
constexpr const char* kSqliteOdbcTag = "[SQLite]";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The driver's two texts, as "what failed: why".
QString DriverText(const QSqlError& error) {
  QString text = error.driverText();
  if (!error.databaseText().isEmpty()) {
    if (!text.isEmpty()) text += QLatin1String(": ");
    text += error.databaseText();
  }
  return text.isEmpty() ? error.text() : text;
}

// The SQLHDBC of Qt's open ODBC connection.
void* OdbcHandle(const QSqlDatabase& db) { return *static_cast<void* const*>(db.driver()->handle().constData()); }

}  // namespace

DatabaseSchema::DatabaseSchema() {
  static std::atomic<int> count{0};
  name_ = QStringLiteral("maskwright-schema-%1").arg(++count);
}

DatabaseSchema::~DatabaseSchema() { Close(); }

bool DatabaseSchema::Fail(const QString& message) {
  error_ = message;
  Close();
  return false;
}

void DatabaseSchema::Close() {
  if (!QSqlDatabase::contains(name_)) return;
  {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(name_);
}

bool DatabaseSchema::IsOpen() const {
  return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

bool DatabaseSchema::Open(const QString& connection, const QString& password) {
  Close();
  error_.clear();
  std::string message;
  const std::optional<ConnectionBuilder::Connection> built =
      ConnectionBuilder::Build(connection.toStdString(), password.toStdString(), &message);
  if (!built) return Fail(Q(message));
  QString database;
  QString options;
  if (built->kind == ConnectionBuilder::Kind::kSqlite) {
    kind_ = Kind::kSqlite;
    database = Q(built->database);
    options = QLatin1String(kSqliteReadOnly);
  } else {
    kind_ = Kind::kOdbc;
    database = Q(built->odbc_name);
    options = QLatin1String(kOdbcReadOnly);
  }
  const QString user = Q(built->user);
  const QString secret = Q(built->password);

  const QString driver = QLatin1String(kind_ == Kind::kSqlite ? kSqliteDriver : kOdbcDriver);
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    return Fail(QString::fromLatin1(kNoProvider));
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
  db.setDatabaseName(database);
  db.setConnectOptions(options);
  if (!db.open(user, secret)) {
    QString text = DriverText(db.lastError());
    // The SQLite ODBC driver says only "connect failed" for a database
    // file it cannot open: name the file and the reason.
    if (kind_ == Kind::kOdbc && db.lastError().databaseText().contains(QLatin1String(kSqliteOdbcTag))) {
      if (const std::optional<std::string> file_error = ConnectionBuilder::DatabaseFileError(*built)) {
        text = Q(*file_error);
      }
    }
    db = QSqlDatabase();
    return Fail(text);
  }
  return true;
}

std::optional<QStringList> DatabaseSchema::Tables() {
  if (!IsOpen()) {
    error_ = QLatin1String(kClosed);
    return std::nullopt;
  }
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (kind_ == Kind::kOdbc) return OdbcTables(db);

  // SQLite's catalogue, read the way its driver reads it; a fixed text, so
  // that a file that is not a database gives the driver's error instead of
  // an empty list.
  QSqlQuery query(db);
  query.setForwardOnly(true);
  if (!query.exec(QStringLiteral(
          "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
          "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"))) {
    error_ = DriverText(query.lastError());
    return std::nullopt;
  }
  QStringList tables;
  while (query.next()) tables << query.value(0).toString();
  return tables;
}

std::optional<QStringList> DatabaseSchema::OdbcTables(const QSqlDatabase& db) {
  OdbcCatalog catalog(OdbcHandle(db));
  const std::optional<QStringList> tables = catalog.Tables(QLatin1String(kOdbcTables));
  // An empty list may stand for a catalogue the driver could not read.
  const bool readable = tables && (!tables->isEmpty() || catalog.CheckReadable());
  const std::optional<QStringList> views = readable ? catalog.Tables(QLatin1String(kOdbcViews)) : std::nullopt;
  if (!views) {
    error_ = catalog.error();
    return std::nullopt;
  }
  return *tables + *views;
}

std::optional<QStringList> DatabaseSchema::Columns(const QString& table) {
  std::optional<QStringList> columns = ColumnsOf(table);
  // A name whose bytes are not UTF-8 reaches here with U+FFFD in their
  // place, and so names no table: say so rather than list nothing.
  if (columns && columns->isEmpty() && table.contains(QChar::ReplacementCharacter)) {
    error_ = QLatin1String(kNotUtf8Name);
    return std::nullopt;
  }
  return columns;
}

std::optional<QStringList> DatabaseSchema::ColumnsOf(const QString& table) {
  if (!IsOpen()) {
    error_ = QLatin1String(kClosed);
    return std::nullopt;
  }
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (kind_ == Kind::kOdbc) {
    // Qt's own look-up hands the name over as a search pattern.
    OdbcCatalog catalog(OdbcHandle(db));
    std::optional<QStringList> columns = catalog.Columns(table);
    if (!columns) error_ = catalog.error();
    return columns;
  }

  // The name is a bound value, never part of the statement: whatever it
  // holds, only columns are listed.
  QSqlQuery query(db);
  query.setForwardOnly(true);
  if (!query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"))) {
    error_ = DriverText(query.lastError());
    return std::nullopt;
  }
  query.addBindValue(table);
  if (!query.exec()) {
    error_ = DriverText(query.lastError());
    return std::nullopt;
  }
  QStringList columns;
  while (query.next()) columns << query.value(0).toString();
  if (query.lastError().isValid()) {
    error_ = DriverText(query.lastError());
    return std::nullopt;
  }
  return columns;
}
