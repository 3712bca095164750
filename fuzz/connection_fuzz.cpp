// Any connection string, password and file DSN through the designer's
// ConnectionBuilder. Input: connection, password and file DSN text
// separated by "\xFF\xFE"; "@DSN@" in the connection names the file that
// holds the third part. What the builder hands over must keep the promise,
// checked by readings of its own written here: the SQLite ODBC driver's
// (first occurrence of a key, splitting at every ';') finds NoCreat=1,
// JournalMode=query, TraceFile=/dev/null and a Timeout (lock wait) of at
// most ConnectionBuilder::kMaxLockWaitMs; the driver manager (which
// reads braces) finds no SAVEFILE; the
// string holds no NUL and fits the driver's buffer; Qt's rewrite of the
// name, user and password gives it exactly. A SQLite file handed over is a
// regular file. A refusal carries a message. The ODBC configuration read is
// the target's own (empty) one, in its temporary folder.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "designer/ConnectionBuilder.h"
#include "testsupport/OdbcConfigDir.h"

namespace {

constexpr std::string_view kSeparator = "\xFF\xFE";
constexpr std::string_view kDsnMark = "@DSN@";

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The SQLite ODBC driver's reading of key, step by step as it reads: skip
// ';'s, the key runs to the next '=' (wherever that is), the value to the
// next ';'; no '=' left ends the search.
bool DriverReads(const std::string& text, const char* key, std::string* value) {
  const char* str = text.c_str();
  while (*str) {
    while (*str == ';') ++str;
    const char* start = str;
    const char* equals = std::strchr(str, '=');
    if (!equals) return false;
    str = equals;
    if (SameKey(std::string_view(start, static_cast<size_t>(equals - start)), key)) {
      const char* end = equals + 1;
      while (*end && *end != ';') ++end;
      value->assign(equals + 1, end);
      return true;
    }
    while (*str && *str != ';') ++str;
  }
  return false;
}

// Whether the driver manager, which reads a braced value whole ("}}" for
// '}'), finds key in text.
bool ManagerReads(const std::string& text, std::string_view key) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t equals = text.find('=', pos);
    if (equals == std::string::npos) return false;
    std::string_view name = std::string_view(text).substr(pos, equals - pos);
    while (!name.empty() && (std::isspace(static_cast<unsigned char>(name.front())) || name.front() == ';')) {
      name.remove_prefix(1);
    }
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
    if (SameKey(name, key)) return true;
    pos = equals + 1;
    if (pos < text.size() && text[pos] == '{') {
      for (++pos; pos < text.size(); ++pos) {
        if (text[pos] != '}') continue;
        if (pos + 1 < text.size() && text[pos + 1] == '}') {
          ++pos;
          continue;
        }
        break;
      }
    }
    pos = text.find(';', pos);
    if (pos == std::string::npos) return false;
    ++pos;
  }
  return false;
}

// Whether Qt's case-insensitive search finds needle (lower case ASCII) in
// text, read as UTF-16 folded case: U+017F folds to 's'.
bool QtFinds(const std::string& text, const std::string& needle) {
  std::string folded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\xC5\xBF") == 0) {
      folded += 's';
      ++i;
    } else {
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
  }
  return folded.find(needle) != std::string::npos;
}

std::string QtRewrite(const ConnectionBuilder::Connection& c) {
  std::string text = QtFinds(c.odbc_name, ".dsn")                                              ? "FILEDSN=" + c.odbc_name
                     : QtFinds(c.odbc_name, "driver=") || QtFinds(c.odbc_name, "server=") ? c.odbc_name
                                                                                            : "DSN=" + c.odbc_name;
  if (!c.user.empty()) text += ";UID=" + c.user;
  if (!c.password.empty()) text += ";PWD=" + c.password;
  return text;
}

// The run's own folder, removed when the run ends.
struct OwnFolder {
  std::string path;
  ~OwnFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& DsnPath() {
  static const std::string path = [] {
    std::string dir = "/tmp/connection_fuzz.XXXXXX";
    if (!mkdtemp(dir.data())) abort();
    static const OwnFolder folder{dir};
    static const testsupport::OdbcConfigDir odbc_config(dir);
    return dir + "/input.dsn";
  }();
  return path;
}

std::string_view Next(std::string_view* input) {
  const size_t at = input->find(kSeparator);
  const std::string_view part = input->substr(0, at);
  input->remove_prefix(at == std::string_view::npos ? input->size() : at + kSeparator.size());
  return part;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string connection(Next(&input));
  const std::string password(Next(&input));
  const std::string_view dsn_text = input;
  std::ofstream(DsnPath(), std::ios::binary | std::ios::trunc).write(dsn_text.data(), dsn_text.size());
  for (size_t at; (at = connection.find(kDsnMark)) != std::string::npos;) {
    connection.replace(at, kDsnMark.size(), DsnPath());
  }

  std::string error;
  const auto built = ConnectionBuilder::Build(connection, password, &error);
  if (!built) {
    Check(!error.empty(), "a refusal without a message");
    return 0;
  }
  if (built->kind == ConnectionBuilder::Kind::kSqlite) {
    struct stat st {};
    Check(built->database.find('\0') == std::string::npos, "a NUL in the database name");
    Check(stat(built->database.c_str(), &st) == 0 && S_ISREG(st.st_mode), "a database that is not a regular file");
    return 0;
  }
  const std::string& text = built->driver_text;
  Check(text == QtRewrite(*built), "Qt would hand over another string");
  Check(text.find('\0') == std::string::npos, "a NUL byte");
  Check(text.size() < ConnectionBuilder::kDriverBufferBytes, "a string the driver cuts");
  std::string value;
  Check(DriverReads(text, "NoCreat", &value) && value == "1", "NoCreat=1 not read");
  Check(DriverReads(text, "JournalMode", &value) && value == "query", "JournalMode=query not read");
  Check(DriverReads(text, "TraceFile", &value) && value == "/dev/null", "TraceFile=/dev/null not read");
  Check(DriverReads(text, "Timeout", &value) && !value.empty() && value.size() < 10 &&
            value.find_first_not_of("0123456789") == std::string::npos &&
            std::stoul(value) <= ConnectionBuilder::kMaxLockWaitMs,
        "a lock wait longer than the bound");
  Check(!ManagerReads(text, "SAVEFILE"), "a SAVEFILE");
  return 0;
}
