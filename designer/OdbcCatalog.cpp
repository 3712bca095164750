#include "designer/OdbcCatalog.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <iterator>

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

// SQLColumns' result columns.
constexpr SQLUSMALLINT kTableNameColumn = 3;
constexpr SQLUSMALLINT kColumnNameColumn = 4;
// Characters of a search pattern that match others.
constexpr QLatin1String kWildcards("_%");
// Wide characters read at a time from a result column.
constexpr size_t kChunk = 256;

const SQLWCHAR* Wide(const QString& text) { return reinterpret_cast<const SQLWCHAR*>(text.utf16()); }

QString FromWide(const SQLWCHAR* text, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// A statement handle, freed when it goes.
class Statement {
 public:
  explicit Statement(SQLHDBC connection) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_))) handle_ = SQL_NULL_HSTMT;
  }
  ~Statement() {
    if (handle_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  SQLHSTMT get() const { return handle_; }

 private:
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// The text of a result column of the current row, read in chunks.
std::optional<QString> Text(SQLHSTMT statement, SQLUSMALLINT column) {
  QString text;
  SQLWCHAR buffer[kChunk];
  for (;;) {
    SQLLEN size = 0;
    const SQLRETURN result = SQLGetData(statement, column, SQL_C_WCHAR, buffer, sizeof(buffer), &size);
    if (result == SQL_NO_DATA || (SQL_SUCCEEDED(result) && size == SQL_NULL_DATA)) return text;
    if (!SQL_SUCCEEDED(result)) return std::nullopt;
    // A part that did not fit fills the buffer but for its terminator.
    const bool part = size == SQL_NO_TOTAL || static_cast<size_t>(size) >= sizeof(buffer);
    text += FromWide(buffer, part ? kChunk - 1 : static_cast<qsizetype>(size / sizeof(SQLWCHAR)));
    if (result == SQL_SUCCESS) return text;
  }
}

}  // namespace

void OdbcCatalog::SetError(short handle_type, void* handle) {
  error_.clear();
  SQLWCHAR state[SQL_SQLSTATE_SIZE + 1];
  SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (SQLSMALLINT record = 1;
       SQL_SUCCEEDED(SQLGetDiagRecW(handle_type, handle, record, state, &native, message,
                                    SQL_MAX_MESSAGE_LENGTH, &length));
       ++record) {
    if (!error_.isEmpty()) error_ += QLatin1String(": ");
    error_ += FromWide(message, std::min<qsizetype>(length, SQL_MAX_MESSAGE_LENGTH - 1));
  }
  if (error_.isEmpty()) error_ = QStringLiteral("The ODBC driver could not list the columns.");
}

QString OdbcCatalog::PatternEscape() {
  SQLWCHAR escape[8] = {};
  SQLSMALLINT size = 0;
  if (!SQL_SUCCEEDED(SQLGetInfoW(connection_, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof(escape), &size))) {
    return QString();
  }
  return FromWide(escape, std::min<qsizetype>(size / sizeof(SQLWCHAR), std::size(escape) - 1));
}

std::optional<QStringList> OdbcCatalog::Columns(const QString& table) {
  const QString escape = PatternEscape();
  QString pattern;
  for (const QChar c : table) {
    if (!escape.isEmpty() && (escape.contains(c) || kWildcards.contains(c))) pattern += escape;
    pattern += c;
  }
  Statement statement(connection_);
  if (statement.get() == SQL_NULL_HSTMT) {
    SetError(SQL_HANDLE_DBC, connection_);
    return std::nullopt;
  }
  SQLWCHAR* const wide_pattern = const_cast<SQLWCHAR*>(Wide(pattern));
  if (!SQL_SUCCEEDED(SQLColumnsW(statement.get(), nullptr, 0, nullptr, 0, wide_pattern, SQL_NTS, nullptr, 0))) {
    SetError(SQL_HANDLE_STMT, statement.get());
    return std::nullopt;
  }
  QStringList columns;
  for (;;) {
    const SQLRETURN fetched = SQLFetch(statement.get());
    if (fetched == SQL_NO_DATA) return columns;
    std::optional<QString> name;
    std::optional<QString> column;
    if (SQL_SUCCEEDED(fetched)) name = Text(statement.get(), kTableNameColumn);
    if (name) column = Text(statement.get(), kColumnNameColumn);
    if (!column) {
      SetError(SQL_HANDLE_STMT, statement.get());
      return std::nullopt;
    }
    if (*name == table) columns << *column;
  }
}
