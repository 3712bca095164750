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

QString DriverText(const QSqlError& error) {
  QString text = error.driverText();
  if (!error.databaseText().isEmpty()) {
    if (!text.isEmpty()) text += u' ';
    text += error.databaseText();
  }
  return text.isEmpty() ? error.text() : text;
}

// The ODBC string to connect with. The SQLite ODBC driver would make a new
// database of a file name that is not there, unless told not to.
QString OdbcString(const std::string& text) {
  std::optional<ConnectionString> odbc = ConnectionString::Parse(text, ConnectionString::Syntax::kOdbc);
  if (!odbc || !QString::fromStdString(odbc->Get("DRIVER")).contains(u"sqlite", Qt::CaseInsensitive) ||
      odbc->Has("NoCreat")) {
    return QString::fromStdString(text);
  }
  odbc->Set("NoCreat", "1");
  return QString::fromStdString(odbc->ToString());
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
    database = OdbcString(parsed->Get("Extended Properties"));
    if (database.isEmpty()) database = source;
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
  const QString user = QString::fromStdString(parsed->Get("User ID"));
  if (!db.open(user, password)) {
    const QString message = DriverText(db.lastError());
    db = QSqlDatabase();
    return Fail(message);
  }
  return true;
}

std::optional<QStringList> DatabaseSchema::Tables() {
  if (!IsOpen()) {
    error_ = QStringLiteral("Operation is not allowed when the object is closed.");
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

QStringList DatabaseSchema::Columns(const QString& table) {
  QStringList columns;
  if (!IsOpen()) return columns;
  const QSqlRecord record = QSqlDatabase::database(name_, false).record(table);
  for (int i = 0; i < record.count(); ++i) columns << record.fieldName(i);
  return columns;
}
