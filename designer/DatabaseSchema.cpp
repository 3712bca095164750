#include "designer/DatabaseSchema.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

#include "designer/ConnectionString.h"

namespace {

constexpr const char* kSqliteDriver = "QSQLITE";
constexpr const char* kOdbcDriver = "QODBC";
constexpr const char* kSqliteReadOnly = "QSQLITE_OPEN_READONLY";
constexpr const char* kOdbcReadOnly = "SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY";
constexpr const char* kDsnWithoutDriver =
    "An ODBC connection string that holds \".dsn\" must name its driver (DRIVER=) or be a file DSN (FILEDSN=).";
constexpr const char* kClosed = "Operation is not allowed when the object is closed.";

// The provider's name without its version suffix ("MSDASQL.1" -> "msdasql").
QString ProviderName(const std::string& provider) {
  QString name = QString::fromStdString(provider).trimmed().toLower();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot > 0) {
    bool number = false;
    name.mid(dot + 1).toInt(&number);
    if (number) name.truncate(dot);
  }
  return name;
}

// The driver's two texts, as "what failed: why".
QString DriverText(const QSqlError& error) {
  QString text = error.driverText();
  if (!error.databaseText().isEmpty()) {
    if (!text.isEmpty()) text += QLatin1String(": ");
    text += error.databaseText();
  }
  return text.isEmpty() ? error.text() : text;
}

// The ODBC string to connect with, from "Extended Properties", else from
// "Data Source" when it holds one, else naming "Data Source" as a data
// source (DSN). Whatever the driver, it is told not to make a database file
// (NoCreat: the SQLite ODBC driver would make one of a name that is not
// there; other drivers pass over a key they do not know). The user name and
// password come last, braced where they hold syntax, so that they can add or
// replace no key, even for a driver that reads the first of two keys alike.
// nullopt when the string cannot be read.
std::optional<std::string> OdbcString(const ConnectionString& connection, const QString& password) {
  const std::string text = connection.Get("Extended Properties");
  const std::string source = connection.Get("Data Source");
  std::optional<ConnectionString> odbc;
  if (text.empty() && source.find('=') == std::string::npos) {
    odbc.emplace(ConnectionString::Syntax::kOdbc);
    odbc->SetQuoted("DSN", source);
  } else {
    odbc = ConnectionString::Parse(text.empty() ? source : text, ConnectionString::Syntax::kOdbc);
    if (!odbc) return std::nullopt;
  }
  odbc->Remove("NoCreat");
  odbc->Set("NoCreat", "1");
  const std::string user = connection.Get("User ID");
  if (!user.empty()) {
    odbc->Remove("UID");
    odbc->SetQuoted("UID", user);
  }
  if (!password.isEmpty()) {
    odbc->Remove("PWD");
    odbc->SetQuoted("PWD", password.toStdString());
  }
  // A data source named without a driver goes first, where Qt expects it.
  for (const char* key : {"DSN", "FILEDSN"}) {
    if (!odbc->Has(key) || odbc->Has("DRIVER")) continue;
    ConnectionString ordered(ConnectionString::Syntax::kOdbc);
    ordered.Set(key, odbc->Get(key));
    for (const auto& [k, value] : odbc->pairs()) ordered.Set(k, value);
    odbc = std::move(ordered);
    break;
  }
  return odbc->ToString();
}

// Qt's ODBC driver rewrites the database name it is given before the
// driver manager sees it: a name holding ".dsn" gets "FILEDSN=" in front, a
// name holding neither "DRIVER=" nor "SERVER=" gets "DSN=" in front. The
// name that Qt turns into odbc exactly, the driver manager passing over an
// empty FILEDSN when a DRIVER is given; nullopt for a data source named
// without a driver in a string that holds ".dsn" (the driver manager reads
// no DSN beside a FILEDSN). A string with no data source and no driver
// stays as it is and fails.
std::optional<QString> QtOdbcName(const std::string& odbc) {
  const QString text = QString::fromStdString(odbc);
  auto has = [&](const char* key) { return text.contains(QLatin1String(key), Qt::CaseInsensitive); };
  auto strip = [&](QLatin1String key) -> std::optional<QString> {
    if (text.startsWith(key, Qt::CaseInsensitive)) return text.mid(key.size());
    return std::nullopt;
  };
  if (has(".dsn")) {
    if (auto rest = strip(QLatin1String("FILEDSN="))) return rest;
    if (has("DRIVER=")) return QLatin1String(";") + text;
    return std::nullopt;
  }
  if (has("DRIVER=") || has("SERVER=")) return text;
  return strip(QLatin1String("DSN=")).value_or(text);
}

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
  const std::optional<ConnectionString> parsed = ConnectionString::Parse(connection.toStdString());
  if (!parsed) return Fail(QString::fromLatin1(ConnectionString::kFormatError));

  const QString provider = ProviderName(parsed->Get("Provider"));
  const QString source = QString::fromStdString(parsed->Get("Data Source"));
  QString database;
  QString options;
  if (provider == QLatin1String("sqlite")) {
    kind_ = Kind::kSqlite;
    // SQLite would make a new, empty database of a name that is not there.
    const QFileInfo file(source);
    if (source.isEmpty() || !file.exists()) {
      return Fail(QStringLiteral("unable to open database file: %1").arg(source));
    }
    database = source;
    options = QLatin1String(kSqliteReadOnly);
  } else if (provider.isEmpty() || provider == QLatin1String("msdasql")) {
    kind_ = Kind::kOdbc;
    const std::optional<std::string> odbc = OdbcString(*parsed, password);
    if (!odbc) return Fail(QString::fromLatin1(ConnectionString::kFormatError));
    const std::optional<QString> name = QtOdbcName(*odbc);
    if (!name) return Fail(QString::fromLatin1(kDsnWithoutDriver));
    database = *name;
    options = QLatin1String(kOdbcReadOnly);
  } else {
    return Fail(QString::fromLatin1(kNoProvider));
  }

  const QString driver = QLatin1String(kind_ == Kind::kSqlite ? kSqliteDriver : kOdbcDriver);
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    return Fail(QString::fromLatin1(kNoProvider));
  }
  QSqlDatabase db = QSqlDatabase::addDatabase(driver, name_);
  db.setDatabaseName(database);
  db.setConnectOptions(options);
  // ODBC has the user name and password in its string already.
  const bool odbc = kind_ == Kind::kOdbc;
  if (!db.open(odbc ? QString() : QString::fromStdString(parsed->Get("User ID")), odbc ? QString() : password)) {
    const QString message = DriverText(db.lastError());
    db = QSqlDatabase();
    return Fail(message);
  }
  return true;
}

std::optional<QStringList> DatabaseSchema::Tables() {
  if (!IsOpen()) {
    error_ = QLatin1String(kClosed);
    return std::nullopt;
  }
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (kind_ == Kind::kOdbc) return db.tables(QSql::Tables) + db.tables(QSql::Views);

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

std::optional<QStringList> DatabaseSchema::Columns(const QString& table) {
  if (!IsOpen()) {
    error_ = QLatin1String(kClosed);
    return std::nullopt;
  }
  QSqlDatabase db = QSqlDatabase::database(name_, false);
  if (kind_ == Kind::kOdbc) {
    // The driver's column catalogue (Qt reports no failure of it).
    const QSqlRecord record = db.record(table);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i) columns << record.fieldName(i);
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
