#include "designer/DatabaseSchema.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "designer/ConnectionString.h"
#include "designer/OdbcCatalog.h"
#include "platform/RegularFile.h"

namespace {

constexpr const char* kSqliteDriver = "QSQLITE";
constexpr const char* kOdbcDriver = "QODBC";
constexpr const char* kSqliteReadOnly = "QSQLITE_OPEN_READONLY";
constexpr const char* kOdbcReadOnly = "SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY";
constexpr const char* kCannotOpenDatabase = "unable to open database file: %1: %2";
constexpr const char* kCannotOpenFileDsn = "unable to open file DSN: %1: %2";
constexpr const char* kDsnWithoutDriver =
    "An ODBC connection string that holds \".dsn\" elsewhere than in the name of a file DSN must name its "
    "driver (DRIVER=).";
constexpr const char* kClosed = "Operation is not allowed when the object is closed.";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The provider's name without its version suffix ("MSDASQL.1" -> "msdasql").
QString ProviderName(const std::string& provider) {
  QString name = Q(provider).trimmed().toLower();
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

bool HoldsDotDsn(const std::string& text) { return Q(text).contains(QLatin1String(".dsn"), Qt::CaseInsensitive); }

// The ODBC value that text is, braced where it would otherwise be syntax.
QString OdbcValue(const std::string& text) {
  ConnectionString value(ConnectionString::Syntax::kOdbc);
  value.SetQuoted("V", text);
  return Q(value.Get("V"));
}

// Replaces a file DSN that odbc names by the keys of its file, the keys of
// odbc going over them. The file is named by FILEDSN, or by a data source
// name holding ".dsn" (Qt's ODBC driver reads such a name as a file DSN,
// and the driver manager's wide calls, which Qt makes, read no file DSN).
// It is opened without waiting and only when it is a regular file. False
// with *error set when it cannot be read.
bool ExpandFileDsn(ConnectionString* odbc, QString* error) {
  std::string path = odbc->GetUnquoted("FILEDSN");
  odbc->Remove("FILEDSN");
  if (path.empty() && HoldsDotDsn(odbc->GetUnquoted("DSN"))) {
    path = odbc->GetUnquoted("DSN");
    odbc->Remove("DSN");
  }
  if (path.empty()) return true;
  platform::RegularFile file = platform::RegularFile::Open(path);
  std::string text;
  if (!file.ok() || !file.ReadAll(&text)) {
    *error = QString::fromLatin1(kCannotOpenFileDsn).arg(Q(path), Q(file.error()));
    return false;
  }
  ConnectionString keys = ConnectionString::FromFileDsn(text);
  for (const auto& [key, value] : odbc->pairs()) keys.Set(key, value);
  *odbc = std::move(keys);
  return true;
}

// Qt's ODBC driver rewrites the database name it is given before the
// driver manager sees it: a name holding ".dsn" gets "FILEDSN=" in front, a
// name holding neither "DRIVER=" nor "SERVER=" gets "DSN=" in front. The
// name that Qt turns into odbc exactly, the driver manager passing over an
// empty FILEDSN when a DRIVER is given; nullopt for a string without a
// driver that holds ".dsn" (the driver manager reads no DSN after a
// FILEDSN). A string with no data source and no driver stays as it is and
// fails.
std::optional<QString> QtOdbcName(const std::string& odbc) {
  const QString text = Q(odbc);
  auto has = [&](const char* key) { return text.contains(QLatin1String(key), Qt::CaseInsensitive); };
  if (has(".dsn")) {
    if (has("DRIVER=")) return QLatin1String(";") + text;
    return std::nullopt;
  }
  if (has("DRIVER=") || has("SERVER=")) return text;
  const QLatin1String dsn("DSN=");
  return text.startsWith(dsn, Qt::CaseInsensitive) ? text.mid(dsn.size()) : text;
}

// What Qt's ODBC driver is given: the name it makes its ODBC string of, and
// the user name and password, which it appends as UID and PWD as they
// stand (so they are given quoted).
struct OdbcLogin {
  QString name;
  QString user;
  QString password;
};

// The ODBC string is taken from "Extended Properties", else from "Data
// Source" when it holds one, else it names "Data Source" as a data source
// (DSN); a file DSN is read. Whatever the driver, it is told not to make a
// database file (NoCreat: the SQLite ODBC driver would make one of a name
// that is not there; other drivers pass over a key they do not know); any
// other NoCreat goes, also one that the SQLite ODBC driver, which splits at
// every ';', would find in a braced value. The user name and password come
// last, braced where they hold syntax, so that they can replace no key set
// before them. nullopt with *error set when the string cannot be used.
std::optional<OdbcLogin> MakeOdbcLogin(const ConnectionString& connection, const QString& password,
                                       QString* error) {
  const std::string text = connection.Get("Extended Properties");
  const std::string source = connection.Get("Data Source");
  std::optional<ConnectionString> odbc;
  if (text.empty() && source.find('=') == std::string::npos) {
    odbc.emplace(ConnectionString::Syntax::kOdbc);
    odbc->SetQuoted("DSN", source);
  } else {
    odbc = ConnectionString::Parse(text.empty() ? source : text, ConnectionString::Syntax::kOdbc);
    if (!odbc) {
      *error = QString::fromLatin1(ConnectionString::kFormatError);
      return std::nullopt;
    }
  }
  if (!ExpandFileDsn(&*odbc, error)) return std::nullopt;
  odbc->RemoveEverywhere("NoCreat");
  odbc->Set("NoCreat", "1");

  OdbcLogin login;
  const std::string user = connection.Get("User ID");
  if (!user.empty()) {
    odbc->Remove("UID");
    login.user = OdbcValue(user);
  }
  if (!password.isEmpty()) {
    odbc->Remove("PWD");
    login.password = OdbcValue(password.toStdString());
  }
  // A data source named without a driver goes first, where Qt expects it.
  if (odbc->Has("DSN") && !odbc->Has("DRIVER")) {
    ConnectionString ordered(ConnectionString::Syntax::kOdbc);
    ordered.Set("DSN", odbc->Get("DSN"));
    for (const auto& [key, value] : odbc->pairs()) ordered.Set(key, value);
    odbc = std::move(ordered);
  }
  const std::optional<QString> name = QtOdbcName(odbc->ToString());
  if (!name) {
    *error = QString::fromLatin1(kDsnWithoutDriver);
    return std::nullopt;
  }
  login.name = *name;
  return login;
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
  QString database;
  QString options;
  QString user = Q(parsed->Get("User ID"));
  QString secret = password;
  if (provider == QLatin1String("sqlite")) {
    kind_ = Kind::kSqlite;
    // SQLite would make a new, empty database of a name that is not there,
    // and would wait in its pager for a FIFO's writer: only a regular file
    // (or a link to one) is opened.
    const std::string source = parsed->Get("Data Source");
    const platform::RegularFile file = platform::RegularFile::Open(source);
    if (!file.ok()) return Fail(QString::fromLatin1(kCannotOpenDatabase).arg(Q(source), Q(file.error())));
    database = Q(source);
    options = QLatin1String(kSqliteReadOnly);
  } else if (provider.isEmpty() || provider == QLatin1String("msdasql")) {
    kind_ = Kind::kOdbc;
    QString message;
    const std::optional<OdbcLogin> login = MakeOdbcLogin(*parsed, password, &message);
    if (!login) return Fail(message);
    database = login->name;
    user = login->user;
    secret = login->password;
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
  if (!db.open(user, secret)) {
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
    // Qt's own look-up hands the name over as a search pattern.
    OdbcCatalog catalog(*static_cast<void* const*>(db.driver()->handle().constData()));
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
