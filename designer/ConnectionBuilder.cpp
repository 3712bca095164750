#include "designer/ConnectionBuilder.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "designer/ConnectionString.h"
#include "designer/KeyName.h"
#include "designer/OdbcIni.h"
#include "platform/file/RegularFile.h"

namespace {

constexpr const char* kCannotOpenDatabase = "unable to open database file: ";
constexpr const char* kCannotOpenFileDsn = "unable to open file DSN: ";
constexpr const char* kDsnWithoutDriver =
    "An ODBC connection string that holds \".dsn\" elsewhere than in the name of a file DSN must name its "
    "driver (DRIVER=).";
constexpr const char* kHoldsNul = "The connection string holds a NUL byte, which would cut it short.";
constexpr const char* kFileDsnHoldsNul = "it holds a NUL byte, which would cut the connection string short";
constexpr const char* kFileDsnNotUtf8 = "it is not UTF-8 text";
constexpr const char* kNotUtf8 = "The connection string is not UTF-8 text.";
constexpr const char* kDsnWithSemicolon = "A data source name cannot hold ';'.";
constexpr const char* kTooLong =
    "The connection string is too long: the ODBC driver reads at most %1 bytes of it, and it has %2.";
constexpr const char* kGuardUnread =
    "The connection string cannot be used: the ODBC driver would not read the settings that keep the "
    "database unchanged.";
constexpr const char* kCannotLoadDriver = "unable to load the ODBC driver: ";
constexpr const char* kCannotReadConfiguration = "unable to read the ODBC configuration: ";
// Names SQLite opens beside a database file.
constexpr const char* kBeside[] = {"-journal", "-wal", "-shm"};
// The keys that the guard sets, and the others that write: the driver
// manager's SAVEFILE writes the connection string to a file.
constexpr const char* kGuarded[] = {"NoCreat", "JournalMode", "TraceFile"};
constexpr const char* kWrites = "SAVEFILE";
// The SQLite ODBC driver's key for how long it waits on a lock, in ms.
constexpr const char* kLockWait = "Timeout";
// The most digits of a wait read as a number.
constexpr size_t kMaxWaitDigits = 9;

// Whether text holds needle (ASCII, lower case) as Qt's case-insensitive
// search finds it: ASCII letters in either case, and U+017F (long s),
// which Qt folds to 's'.
bool QtContains(std::string_view text, std::string_view needle) {
  std::string folded;
  folded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\xC5' && i + 1 < text.size() && text[i + 1] == '\xBF') {
      folded += 's';
      ++i;
      continue;
    }
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
  return folded.find(needle) != std::string::npos;
}

bool ValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    if (extra > text.size() - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// The provider's name without its version suffix ("MSDASQL.1" -> "msdasql").
std::string ProviderName(std::string_view provider) {
  std::string name = LowerKey(provider);
  const size_t first = name.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  name = name.substr(first, name.find_last_not_of(" \t\r\n") - first + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0 && dot + 1 < name.size() &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                  [](unsigned char c) { return std::isdigit(c); })) {
    name.resize(dot);
  }
  return name;
}

// The ODBC value that text is, braced where it would otherwise be syntax.
std::string OdbcValue(std::string_view text) {
  ConnectionString value(ConnectionString::Syntax::kOdbc);
  value.SetQuoted("V", text);
  return value.Get("V");
}

// Replaces a file DSN that odbc names by the keys of its file, the keys of
// odbc going over them. The file is named by FILEDSN, or by a data source
// name holding ".dsn" (Qt's ODBC driver reads such a name as a file DSN,
// and the driver manager's wide calls, which Qt makes, read no file DSN).
bool ExpandFileDsn(ConnectionString* odbc, std::string* error) {
  std::string path = odbc->GetUnquoted("FILEDSN");
  odbc->Remove("FILEDSN");
  if (path.empty() && QtContains(odbc->GetUnquoted("DSN"), ".dsn")) {
    path = odbc->GetUnquoted("DSN");
    odbc->Remove("DSN");
  }
  if (path.empty()) return true;
  const auto fail = [&](const std::string& reason) {
    *error = kCannotOpenFileDsn + path + ": " + reason;
    return false;
  };
  platform::RegularFile file = platform::RegularFile::Open(path);
  std::string text;
  if (!file.ok() || !file.ReadAll(&text, ConnectionBuilder::kMaxFileDsnBytes)) return fail(file.error());
  if (text.find('\0') != std::string::npos) return fail(kFileDsnHoldsNul);
  if (!ValidUtf8(text)) return fail(kFileDsnNotUtf8);
  ConnectionString keys = ConnectionString::FromFileDsn(text);
  for (const auto& [key, value] : odbc->pairs()) keys.Set(key, value);
  *odbc = std::move(keys);
  return true;
}

// Qt's ODBC driver rewrites the name it is given before the driver manager
// sees it: a name holding ".dsn" gets "FILEDSN=" in front, a name holding
// neither "DRIVER=" nor "SERVER=" gets "DSN=" in front. The name that Qt
// turns into odbc exactly, the driver manager passing over an empty FILEDSN
// when a DRIVER is given; nullopt for a string without a driver that holds
// ".dsn" (the driver manager reads no DSN after a FILEDSN).
std::optional<std::string> QtOdbcName(const std::string& odbc) {
  if (QtContains(odbc, ".dsn")) {
    if (QtContains(odbc, "driver=")) return ";" + odbc;
    return std::nullopt;
  }
  if (QtContains(odbc, "driver=") || QtContains(odbc, "server=")) return odbc;
  constexpr std::string_view kDsn = "DSN=";
  return odbc.substr(0, kDsn.size()) == kDsn ? odbc.substr(kDsn.size()) : odbc;
}

// What Qt's ODBC driver hands the driver manager for name, user and
// password.
std::string QtDriverText(const std::string& name, const std::string& user, const std::string& password) {
  std::string text;
  if (QtContains(name, ".dsn")) {
    text = "FILEDSN=" + name;
  } else if (QtContains(name, "driver=") || QtContains(name, "server=")) {
    text = name;
  } else {
    text = "DSN=" + name;
  }
  if (!user.empty()) text += ";UID=" + user;
  if (!password.empty()) text += ";PWD=" + password;
  return text;
}

// The lock wait the driver is told: the one the string or the data source
// sets where that is a number below the bound, else the bound.
std::string BoundedLockWait(const std::string& own) {
  const bool number = !own.empty() && own.size() <= kMaxWaitDigits &&
                      std::all_of(own.begin(), own.end(), [](unsigned char c) { return std::isdigit(c); });
  const unsigned long wait = number ? std::stoul(own) : ConnectionBuilder::kMaxLockWaitMs;
  return std::to_string(std::min<unsigned long>(wait, ConnectionBuilder::kMaxLockWaitMs));
}

// Whether the driver manager, or the SQLite ODBC driver (which splits at
// every ';', braces or not), finds a data source name in text, empty or
// not: either then reads the data sources' files. Also where text cannot
// be read as an ODBC string.
bool NamesDataSource(const std::string& text) {
  const std::optional<ConnectionString> parsed = ConnectionString::Parse(text, ConnectionString::Syntax::kOdbc);
  return !parsed || parsed->Has("DSN") || ConnectionBuilder::DriverSetting(text, "DSN");
}

std::string Replace(std::string text, std::string_view mark, const std::string& by) {
  const size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), by);
  return text;
}

}  // namespace

std::optional<std::string> ConnectionBuilder::DriverSetting(std::string_view text, std::string_view key) {
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ';') ++pos;
    const size_t start = pos;
    const size_t equals = text.find('=', start);
    if (equals == std::string_view::npos) return std::nullopt;
    size_t end = text.find(';', equals);
    if (end == std::string_view::npos) end = text.size();
    if (SameKey(text.substr(start, equals - start), key)) {
      return std::string(text.substr(equals + 1, end - equals - 1));
    }
    pos = end;
  }
  return std::nullopt;
}

std::optional<std::string> ConnectionBuilder::DatabaseFileError(const Connection& connection) {
  if (connection.database.empty()) return std::nullopt;
  const platform::RegularFile file = platform::RegularFile::Open(connection.database);
  if (file.ok()) return std::nullopt;
  return kCannotOpenDatabase + connection.database + ": " + file.error();
}

bool ConnectionBuilder::CheckDatabaseFiles(const std::string& database, std::string* error) {
  if (database.empty()) return true;
  std::string reason;
  if (!platform::RegularFile::CheckBeforeWrite(database, &reason)) {
    *error = kCannotOpenDatabase + database + ": " + reason;
    return false;
  }
  for (const char* suffix : kBeside) {
    const std::string beside = database + suffix;
    if (!platform::RegularFile::CheckBeforeWrite(beside, &reason)) {
      *error = kCannotOpenDatabase + database + ": " + beside + " is " + reason;
      return false;
    }
  }
  return true;
}

std::optional<ConnectionBuilder::Connection> ConnectionBuilder::Build(std::string_view connection,
                                                                      std::string_view password,
                                                                      std::string* error) {
  if (connection.find('\0') != std::string_view::npos || password.find('\0') != std::string_view::npos) {
    *error = kHoldsNul;
    return std::nullopt;
  }
  const std::optional<ConnectionString> parsed = ConnectionString::Parse(connection);
  if (!parsed) {
    *error = ConnectionString::kFormatError;
    return std::nullopt;
  }
  const std::string provider = ProviderName(parsed->Get("Provider"));
  if (provider.empty() || provider == "msdasql") return BuildOdbc(*parsed, password, error);
  if (provider != "sqlite") {
    *error = kNoProvider;
    return std::nullopt;
  }
  // SQLite would make a new, empty database of a name that is not there,
  // and would wait in its pager for a FIFO's writer: only a regular file
  // (or a link to one) is opened.
  Connection result;
  result.kind = Kind::kSqlite;
  result.database = parsed->Get("Data Source");
  result.user = parsed->Get("User ID");
  result.password = std::string(password);
  std::string reason;
  if (!platform::RegularFile::CheckBeforeRead(result.database, &reason)) {
    *error = kCannotOpenDatabase + result.database + ": " + reason;
    return std::nullopt;
  }
  if (!CheckDatabaseFiles(result.database, error)) return std::nullopt;
  return result;
}

std::optional<ConnectionBuilder::Connection> ConnectionBuilder::BuildOdbc(const ConnectionString& connection,
                                                                          std::string_view password,
                                                                          std::string* error) {
  const std::string text = connection.Get("Extended Properties");
  const std::string source = connection.Get("Data Source");
  std::optional<ConnectionString> odbc;
  if (text.empty() && source.find('=') == std::string::npos) {
    odbc.emplace(ConnectionString::Syntax::kOdbc);
    odbc->SetQuoted("DSN", source);
  } else {
    odbc = ConnectionString::Parse(text.empty() ? source : text, ConnectionString::Syntax::kOdbc);
    if (!odbc) {
      *error = ConnectionString::kFormatError;
      return std::nullopt;
    }
  }
  if (!ExpandFileDsn(&*odbc, error)) return std::nullopt;
  odbc->RemoveEverywhere("FILEDSN");
  odbc->RemoveEverywhere(kWrites);
  std::string lock_wait = odbc->GetUnquoted(kLockWait);
  odbc->RemoveEverywhere(kLockWait);
  for (const char* key : kGuarded) odbc->RemoveEverywhere(key);
  // A DRIVER is kept, but none that a braced value shows.
  const bool has_driver = odbc->Has("DRIVER");
  odbc->RemoveHidden("DRIVER");
  const std::string driver_file = odbc->GetUnquoted("DRIVER");
  std::string reason;
  if (driver_file.find('/') != std::string::npos &&
      !platform::RegularFile::CheckBeforeRead(driver_file, &reason)) {
    *error = kCannotLoadDriver + driver_file + ": " + reason;
    return std::nullopt;
  }
  // The library the configuration names, for a driver name or a data
  // source's driver: one that is there must be a regular file (a missing
  // one the driver manager reports itself).
  const OdbcIni ini;
  const std::string source_name = has_driver ? std::string() : odbc->GetUnquoted("DSN");
  const std::string driver_name =
      has_driver ? driver_file : ini.DataSourceValue(source_name, "Driver").value_or("");
  const std::string configured = ini.DriverLibrary(driver_name).value_or("");
  if (lock_wait.empty() && !source_name.empty()) lock_wait = ini.DataSourceValue(source_name, kLockWait).value_or("");
  lock_wait = BoundedLockWait(lock_wait);
  if (configured != driver_file && !platform::RegularFile::CheckBeforeWrite(configured, &reason)) {
    *error = kCannotLoadDriver + configured + ": " + reason;
    return std::nullopt;
  }

  Connection result;
  result.kind = Kind::kOdbc;
  const std::string user = connection.Get("User ID");
  if (!user.empty()) {
    odbc->Remove("UID");
    result.user = OdbcValue(user);
  }
  if (!password.empty()) {
    odbc->Remove("PWD");
    result.password = OdbcValue(password);
  }
  // The guard comes first, where the driver reads it whatever follows; a
  // data source named without a driver comes before it, where Qt expects
  // it.
  const bool by_name = odbc->Has("DSN") && !has_driver;
  std::string odbc_text;
  if (by_name) {
    // The driver reads the name up to the first ';', braces or not.
    if (odbc->Get("DSN").find(';') != std::string::npos) {
      *error = kDsnWithSemicolon;
      return std::nullopt;
    }
    odbc_text = "DSN=" + odbc->Get("DSN") + ";";
    odbc->Remove("DSN");
  }
  odbc_text += std::string(kGuardKeys) + ";" + kLockWait + "=" + lock_wait;
  if (!odbc->pairs().empty()) odbc_text += ";" + odbc->ToString();
  const std::optional<std::string> name = QtOdbcName(odbc_text);
  if (!name) {
    *error = kDsnWithoutDriver;
    return std::nullopt;
  }
  result.odbc_name = *name;
  result.driver_text = QtDriverText(result.odbc_name, result.user, result.password);

  if (!ValidUtf8(result.driver_text)) {
    *error = kNotUtf8;
    return std::nullopt;
  }
  if (result.driver_text.size() >= kDriverBufferBytes) {
    *error = Replace(Replace(kTooLong, "%1", std::to_string(kDriverBufferBytes - 1)), "%2",
                     std::to_string(result.driver_text.size()));
    return std::nullopt;
  }
  if (DriverSetting(result.driver_text, "NoCreat") != "1" ||
      DriverSetting(result.driver_text, "JournalMode") != "query" ||
      DriverSetting(result.driver_text, "TraceFile") != "/dev/null" ||
      DriverSetting(result.driver_text, kLockWait) != lock_wait) {
    *error = kGuardUnread;
    return std::nullopt;
  }
  // The configuration files the driver manager opens, each with an open
  // that would wait on a FIFO: the drivers' at every connection, the data
  // sources' where it or the driver finds a data source's name.
  const OdbcIni::Opened opened =
      NamesDataSource(result.driver_text) ? OdbcIni::Opened::kDriversAndDataSources : OdbcIni::Opened::kDrivers;
  if (!ini.CheckFiles(opened, &reason)) {
    *error = kCannotReadConfiguration + reason;
    return std::nullopt;
  }
  // The file the driver opens, as it reads DATABASE: from the string, else
  // from the data source's settings.
  std::optional<std::string> database = DriverSetting(result.driver_text, "Database");
  if (!database && !source_name.empty()) database = ini.DataSourceValue(source_name, "Database");
  result.database = database.value_or("");
  if (!CheckDatabaseFiles(result.database, error)) return std::nullopt;
  return result;
}
