/*
 * Carries out OdbcCatalog's reads through the wide-character ODBC catalogue calls. Tables,
 * CheckReadable and Columns all go through EachRow, which allocates a Statement, runs one
 * catalogue call, fetches every row and passes each to a read callback. Any failure fills error_
 * through SetError from the diagnostic records of the handle that failed. Text reads one result
 * column as UTF-16 in chunks. Columns builds escaped search patterns with Pattern and keeps, in
 * Lookup, only the rows whose table name is exact, asking once more with a broader pattern when
 * the exact one returns no rows.
 */
#include "designer/OdbcCatalog.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// Wide and FromWide reinterpret QString's UTF-16 storage as SQLWCHAR; this holds only while both
// are two bytes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager's wide characters are UTF-16");

// SQLColumns' result columns.
constexpr SQLUSMALLINT kTableNameColumn = 3;
constexpr SQLUSMALLINT kColumnNameColumn = 4;
// Characters of a search pattern that match others.
constexpr QLatin1String kWildcards("_%");
// The most characters of a name put into the pattern of the second look-up.
constexpr qsizetype kMostPatternCharacters = 100;
constexpr const char* kUnreadable = "The ODBC driver could not list the columns of this table.";
constexpr const char* kNoColumns = "The ODBC driver could not list the columns.";
constexpr const char* kNoTables = "The ODBC driver could not list the tables.";
// Wide characters read at a time from a result column.
constexpr size_t kChunk = 256;

// The pointer stays valid only as long as the QString lives and is unchanged.
const SQLWCHAR* Wide(const QString& text) { return reinterpret_cast<const SQLWCHAR*>(text.utf16()); }

QString FromWide(const SQLWCHAR* text, qsizetype length) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// A statement handle, freed when it goes.
class Statement {
 public:
  explicit Statement(SQLHDBC connection) {
    // On failure the handle goes back to null, so the destructor frees nothing and EachRow can
    // detect the failure.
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
    // A NULL column reads as an empty string, not a failure.
    if (result == SQL_NO_DATA || (SQL_SUCCEEDED(result) && size == SQL_NULL_DATA)) return text;
    if (!SQL_SUCCEEDED(result)) return std::nullopt;
    // A part that did not fit fills the buffer but for its terminator.
    const bool part = size == SQL_NO_TOTAL || static_cast<size_t>(size) >= sizeof(buffer);
    text += FromWide(buffer, part ? kChunk - 1 : static_cast<qsizetype>(size / sizeof(SQLWCHAR)));
    if (result == SQL_SUCCESS) return text;
  }
}

}  // namespace

void OdbcCatalog::SetError(short handle_type, void* handle, const char* fallback) {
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
    // A truncated message can report a length beyond the buffer, so it is clamped to the
    // characters before the terminator. The messages of all records are joined with ": ".
    error_ += FromWide(message, std::min<qsizetype>(length, SQL_MAX_MESSAGE_LENGTH - 1));
  }
  if (error_.isEmpty()) error_ = QLatin1String(fallback);
}

QString OdbcCatalog::PatternEscape() {
  SQLWCHAR escape[8] = {};
  SQLSMALLINT size = 0;
  if (!SQL_SUCCEEDED(SQLGetInfoW(connection_, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof(escape), &size))) {
    return QString();
  }
  // size is in bytes; it is halved to characters and capped at the 7 characters the buffer holds
  // before its terminator.
  return FromWide(escape, std::min<qsizetype>(size / sizeof(SQLWCHAR), std::size(escape) - 1));
}

// With escape "\", "a_b" becomes "a\_b", and the escape character itself is escaped too. With no
// escape, wildcards stay as they are and may match other tables; Lookup's exact-name filter then
// drops those rows. A surrogate pair taken as '_' counts as one character toward most.
QString OdbcCatalog::Pattern(const QString& table, qsizetype most, bool wide_as_any) {
  const QString escape = PatternEscape();
  QString pattern;
  qsizetype taken = 0;
  for (qsizetype i = 0; i < table.size(); ++i, ++taken) {
    // Reached only when the name has more than most characters: with most 100, a 150-character
    // name gives its first 100 characters followed by "%".
    if (taken == most) return pattern + u'%';
    const QChar c = table[i];
    if (wide_as_any && c.isHighSurrogate() && i + 1 < table.size() && table[i + 1].isLowSurrogate()) {
      pattern += u'_';
      ++i;
      continue;
    }
    if (!escape.isEmpty() && (escape.contains(c) || kWildcards.contains(c))) pattern += escape;
    pattern += c;
  }
  return pattern;
}

bool OdbcCatalog::EachRow(const std::function<short(void*)>& call, const std::function<bool(void*)>& read,
                          const char* fallback) {
  Statement statement(connection_);
  if (statement.get() == SQL_NULL_HSTMT) {
    SetError(SQL_HANDLE_DBC, connection_, fallback);
    return false;
  }
  if (!SQL_SUCCEEDED(call(statement.get()))) {
    SetError(SQL_HANDLE_STMT, statement.get(), fallback);
    return false;
  }
  for (;;) {
    const SQLRETURN fetched = SQLFetch(statement.get());
    // SQL_NO_DATA ends the listing successfully, including when no row came at all. The Statement
    // is freed on every return.
    if (fetched == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(fetched) || !read(statement.get())) {
      SetError(SQL_HANDLE_STMT, statement.get(), fallback);
      return false;
    }
  }
}

std::optional<QStringList> OdbcCatalog::Tables(const QString& type) {
  // SQLTablesW takes a non-const pointer; type outlives the call, which keeps the pointer valid.
  SQLWCHAR* const wide_type = const_cast<SQLWCHAR*>(Wide(type));
  QStringList tables;
  const auto call = [&](SQLHSTMT statement) {
    // With no catalogue, schema or table name given, every table of the type is listed.
    return SQLTablesW(statement, nullptr, 0, nullptr, 0, nullptr, 0, wide_type, SQL_NTS);
  };
  const auto read = [&](SQLHSTMT statement) {
    const std::optional<QString> name = Text(statement, kTableNameColumn);
    if (name) tables << *name;
    return name.has_value();
  };
  if (!EachRow(call, read, kNoTables)) return std::nullopt;
  return tables;
}

bool OdbcCatalog::CheckReadable() {
  bool listed_any = false;
  // "%" matches every table. The empty table name means rows are counted but, normally, none is
  // kept; only whether the driver fails matters.
  return Lookup(QStringLiteral("%"), QString(), &listed_any).has_value();
}

std::optional<QStringList> OdbcCatalog::Columns(const QString& table) {
  // The first look-up escapes the whole name, with no length cap.
  const QString exact = Pattern(table, table.size(), false);
  bool listed_any = false;
  std::optional<QStringList> columns = Lookup(exact, table, &listed_any);
  // A failure, or any rows at all, is final: rows from other tables only give an empty list,
  // meaning the table is not there.
  if (!columns || listed_any) return columns;
  // Nothing came back: drivers find no long name, nor one with a character
  // outside the Basic Multilingual Plane. Ask for a pattern they can match,
  // and keep the rows of the exact name.
  const QString matchable = Pattern(table, kMostPatternCharacters, true);
  // For a short name with every character inside the Basic Multilingual Plane, the broader pattern
  // equals the exact one, so a retry would change nothing and the empty list stands.
  if (matchable == exact) return columns;
  columns = Lookup(matchable, table, &listed_any);
  // Rows came for the broader pattern but none named exactly: the driver listed a neighbour yet
  // not this table.
  if (columns && columns->isEmpty() && listed_any) {
    error_ = QLatin1String(kUnreadable);
    return std::nullopt;
  }
  return columns;
}

std::optional<QStringList> OdbcCatalog::Lookup(const QString& pattern, const QString& table, bool* listed_any) {
  *listed_any = false;
  SQLWCHAR* const wide_pattern = const_cast<SQLWCHAR*>(Wide(pattern));
  QStringList columns;
  const auto call = [&](SQLHSTMT statement) {
    return SQLColumnsW(statement, nullptr, 0, nullptr, 0, wide_pattern, SQL_NTS, nullptr, 0);
  };
  const auto read = [&](SQLHSTMT statement) {
    const std::optional<QString> name = Text(statement, kTableNameColumn);
    // The table name is read before the column name, so the columns are fetched in rising order,
    // as many ODBC drivers require of SQLGetData.
    const std::optional<QString> column = name ? Text(statement, kColumnNameColumn) : std::nullopt;
    if (!column) return false;
    *listed_any = true;
    // The comparison is exact and case-sensitive.
    if (*name == table) columns << *column;
    return true;
  };
  if (!EachRow(call, read, kNoColumns)) return std::nullopt;
  return columns;
}
