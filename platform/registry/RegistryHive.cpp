/*
 * Holds one hive in memory as a map from key path (below the root, backslash-joined, empty for the
 * root) to Key, and converts it to and from REGEDIT4 text. Parse reads the text line by line.
 * Headers under root_name_ create their key and every missing ancestor, and value lines are stored
 * in the current key. A line that cannot be read is counted and handed to the reporter without
 * stopping the parse. Serialize writes each key with its values in quoted, dword or hex form,
 * chosen so that Parse gives back the same bytes. Equality compares the serialized texts.
 */
#include "platform/registry/RegistryHive.h"

#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace platform {
namespace {

// Expected as the first line that is neither blank nor a ';' comment.
constexpr std::string_view kHeader = "REGEDIT4";
// How every root key's name begins.
constexpr std::string_view kRootPrefix = "HKEY_";
// Bytes of a hex list per file line, as the registry editor wraps them.
constexpr size_t kHexBytesPerLine = 25;

// Folds only ASCII A–Z; bytes from 0x80 up are compared as they are, so non-ASCII letters stay
// case-sensitive.
unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

bool NoCaseEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

std::string_view TrimRight(std::string_view s) {
  // Dropping '\r' lets files with CRLF line ends read like LF files.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 1 to 8 hex digits.
std::optional<DWORD> ReadHexNumber(std::string_view digits) {
  // At most 8 digits, so the value fits a DWORD without overflow: "ffffffff" gives 0xFFFFFFFF.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  DWORD n = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    n = n * 16 + static_cast<DWORD>(d);
  }
  return n;
}

// Reads a quoted text starting at s[0] == '"'; advances s past the closing
// quote. Nothing when the quote is not closed.
std::optional<std::string> ReadQuoted(std::string_view& s) {
  std::string out;
  size_t i = 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out += s[i + 1];
      i += 2;
      continue;
    }
    out += c;
    ++i;
  }
  return std::nullopt;
}

// True for a line that can continue a hex list (it starts with a hex
// digit): a key header or a value after a dangling "\\" is read on its own.
bool IsContinuation(std::string_view line) {
  line = TrimLeft(line);
  return !line.empty() && HexDigit(line.front()) >= 0;
}

// True when a header's path (after an optional "-" of a deletion) starts
// with a root key name such as "HKEY_CURRENT_USER": a header of some key,
// if maybe not of one this hive holds.
bool NamesRootKey(std::string_view path) {
  // Example: "-HKEY_LOCAL_MACHINE\Software" is accepted. "HKEY_" alone is not, since a name must
  // follow the prefix.
  if (!path.empty() && path.front() == '-') path.remove_prefix(1);
  path = path.substr(0, path.find('\\'));
  return path.size() > kRootPrefix.size() &&
         NoCaseEqual(path.substr(0, kRootPrefix.size()), kRootPrefix);
}

// Reads "xx,xx,..." (blanks allowed around the bytes).
std::optional<std::string> ReadHexList(std::string_view s) {
  std::string out;
  s = TrimLeft(TrimRight(s));
  // An empty list is valid and gives zero bytes, so "hex:" is an empty binary value. A trailing
  // comma, as in "01,", fails on the length check.
  if (s.empty()) return out;
  while (true) {
    s = TrimLeft(s);
    if (s.size() < 2) return std::nullopt;
    const int hi = HexDigit(s[0]);
    const int lo = HexDigit(s[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    s = TrimLeft(s.substr(2));
    if (s.empty()) return out;
    if (s.front() != ',') return std::nullopt;
    s.remove_prefix(1);
  }
}

// Reads the data part of a value line (after "="). Sets the error text when
// the form is not one we read.
std::optional<RegistryHive::Value> ReadData(std::string_view s, std::string& error) {
  RegistryHive::Value v;
  s = TrimRight(s);
  if (!s.empty() && s.front() == '"') {
    std::optional<std::string> text = ReadQuoted(s);
    // Text after the closing quote is refused; trailing blanks were already trimmed.
    if (!text || !s.empty()) {
      error = "text value is not closed by a quote";
      return std::nullopt;
    }
    v.type = REG_SZ;
    v.data = std::move(*text);
    // A quoted text gains a NUL here because AppendValue writes a REG_SZ without its final NUL.
    v.data += '\0';
    return v;
  }
  if (s.substr(0, 6) == "dword:") {
    const std::optional<DWORD> n = ReadHexNumber(s.substr(6));
    if (!n) {
      error = "dword value needs 1 to 8 hex digits";
      return std::nullopt;
    }
    v.type = REG_DWORD;
    // Stored little-endian, as Windows keeps REG_DWORD: "dword:00000102" gives the bytes 02 01 00
    // 00.
    for (int i = 0; i < 4; ++i) v.data += static_cast<char>((*n >> (8 * i)) & 0xFF);
    return v;
  }
  std::string_view list;
  if (s.substr(0, 4) == "hex:") {
    v.type = REG_BINARY;
    list = s.substr(4);
  } else if (s.substr(0, 4) == "hex(") {
    // hex(2):... gives type 2; a missing "):" or more than 8 type digits is refused.
    const size_t close = s.find("):");
    const std::optional<DWORD> type =
        close == std::string_view::npos ? std::nullopt : ReadHexNumber(s.substr(4, close - 4));
    if (!type) {
      error = "hex value type is not readable";
      return std::nullopt;
    }
    v.type = *type;
    list = s.substr(close + 2);
  } else if (s == "-") {
    error = "value deletion is not kept in a hive";
    return std::nullopt;
  } else {
    error = "value form is not readable";
    return std::nullopt;
  }
  std::optional<std::string> bytes = ReadHexList(list);
  if (!bytes) {
    error = "hex list is not readable";
    return std::nullopt;
  }
  v.data = std::move(*bytes);
  return v;
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    // The inverse of ReadQuoted: only backslash and quote are escaped.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// True when the value can be written as "name"="text" and read back to
// exactly the same bytes.
bool FitsQuotedForm(const RegistryHive::Value& v) {
  // Text ending in NUL, with no other control bytes except tab, takes the quoted form. So "ab\0"
  // is written "ab", while "a\nb\0" (or an embedded NUL) is written as hex(1):61,0a,62,00.
  if (v.type != REG_SZ || v.data.empty() || v.data.back() != '\0') return false;
  for (size_t i = 0; i + 1 < v.data.size(); ++i) {
    const auto c = static_cast<unsigned char>(v.data[i]);
    if (c < 0x20 && c != '\t') return false;
  }
  return true;
}

void AppendValue(std::string& out, const RegistryHive::Value& v) {
  if (v.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, v.name);
  }
  out += '=';
  if (FitsQuotedForm(v)) {
    AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    out += '\n';
    return;
  }
  // A REG_DWORD whose data is not exactly 4 bytes falls through to hex(4).
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[i]);
    char buf[16];
    std::snprintf(buf, sizeof(buf), "dword:%08x\n", n);
    out += buf;
    return;
  }
  char prefix[24];
  if (v.type == REG_BINARY) {
    std::snprintf(prefix, sizeof(prefix), "hex:");
  } else {
    std::snprintf(prefix, sizeof(prefix), "hex(%x):", v.type);
  }
  out += prefix;
  size_t on_line = 0;
  for (size_t i = 0; i < v.data.size(); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof(byte), "%02x", static_cast<unsigned char>(v.data[i]));
    out += byte;
    if (i + 1 == v.data.size()) break;
    out += ',';
    // Wraps after every 25 bytes with a trailing backslash and an indent. Parse joins the next
    // line back because, once trimmed, it starts with a hex digit. No comma follows the last byte.
    if (++on_line == kHexBytesPerLine) {
      out += "\\\n  ";
      on_line = 0;
    }
  }
  out += '\n';
}

}  // namespace

// Compares folded bytes; when one name is a prefix of the other, the shorter comes first: "ab" <
// "AbC".
bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Fold(a[i]);
    const unsigned char y = Fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

RegistryHive::RegistryHive(std::string rootName) : root_name_(std::move(rootName)) {}

// Case-insensitive and whole names only: "Software\Acme" is below "software", "SoftwareX" is not.
// An empty ancestor (the root) covers every path.
bool RegistryHive::IsAtOrBelow(std::string_view path, std::string_view ancestor) {
  if (ancestor.empty()) return true;
  if (path.size() < ancestor.size()) return false;
  if (!NoCaseEqual(path.substr(0, ancestor.size()), ancestor)) return false;
  return path.size() == ancestor.size() || path[ancestor.size()] == '\\';
}

int RegistryHive::Parse(std::string_view text, const SkipReporter& report) {
  int skipped = 0;
  auto skip = [&](int line, const std::string& reason) {
    ++skipped;
    if (report) report(line, reason);
  };

  // Split into lines; a value line ending in "\" continues on the next.
  std::vector<std::pair<int, std::string_view>> lines;
  // The loop runs while start <= size, so a text ending in "\n" yields a final empty line and an
  // empty text yields one; both are skipped as blank. Lines are numbered from 1.
  for (size_t start = 0, number = 1; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(static_cast<int>(number), text.substr(start, end - start));
    start = end + 1;
  }

  bool header_seen = false;
  Key* key = nullptr;
  bool in_foreign_key = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = lines[i].first;
    std::string_view line = TrimRight(lines[i].second);
    if (TrimLeft(line).empty() || line.front() == ';') continue;
    if (!header_seen) {
      // Only the first meaningful line is checked for the header. After one report, the lines that
      // follow are read normally.
      header_seen = true;
      if (line == kHeader) continue;
      if (line.front() != '[') {
        skip(number, "the file does not start with REGEDIT4");
        continue;
      }
      // A missing header alone loses nothing, but marks the file as damaged.
      skip(number, "no REGEDIT4 header before this key (the key is read)");
    }
    if (line.front() == '[') {
      // Only a line that reads as a header ends the current key: a damaged
      // one costs itself alone, and the values after it stay where they
      // were (and where the next write keeps them).
      const size_t close = line.rfind(']');
      if (close == std::string_view::npos || close + 1 != line.size()) {
        skip(number, "key header is not closed by ] (what follows stays in the key before)");
        continue;
      }
      std::string_view path = line.substr(1, close - 1);
      if (!NamesRootKey(path)) {
        skip(number, "key header names no root key (what follows stays in the key before)");
        continue;
      }
      // The current key is dropped before the deletion and foreign-root checks, so values under
      // such a header are skipped as belonging to a skipped key rather than landing in the
      // previous key.
      key = nullptr;
      in_foreign_key = true;
      if (!path.empty() && path.front() == '-') {
        skip(number, "key deletion is not kept in a hive");
        continue;
      }
      if (!IsAtOrBelow(path, root_name_)) {
        skip(number, "key is not under " + root_name_);
        continue;
      }
      // Example: in the HKEY_CURRENT_USER hive, "[HKEY_CURRENT_USER\Software\Acme]" leaves
      // "Software\Acme", and the bare root header leaves "" (the root).
      path.remove_prefix(std::min(path.size(), root_name_.size() + 1));
      if (path.find("\\\\") != std::string_view::npos || (!path.empty() && path.back() == '\\')) {
        skip(number, "key path has an empty name");
        continue;
      }
      Create(path);
      // For the root, Create does nothing and the non-const Find adds the root entry.
      key = Find(path);
      in_foreign_key = false;
      continue;
    }

    // A value line: name, "=", data (possibly continued).
    std::string_view rest = line;
    std::string name;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else if (rest.front() == '"') {
      std::optional<std::string> quoted = ReadQuoted(rest);
      if (!quoted) {
        skip(number, "value name is not closed by a quote");
        continue;
      }
      name = std::move(*quoted);
    } else {
      skip(number, "line is neither a key header nor a value");
      continue;
    }
    rest = TrimLeft(rest);
    if (rest.empty() || rest.front() != '=') {
      skip(number, "value name is not followed by =");
      continue;
    }
    rest = TrimLeft(rest.substr(1));
    std::string data(rest);
    // Only hex forms continue. The continuation lines are joined before the key and data checks,
    // so a multi-line value that fails is reported once, at its first line.
    if (data.substr(0, 3) == "hex") {
      while (!data.empty() && data.back() == '\\' && i + 1 < lines.size() &&
             IsContinuation(lines[i + 1].second)) {
        data.pop_back();
        data += TrimLeft(TrimRight(lines[++i].second));
      }
    }
    if (key == nullptr) {
      skip(number, in_foreign_key ? "value belongs to a skipped key" : "value before any key");
      continue;
    }
    std::string error;
    std::optional<Value> value = ReadData(data, error);
    if (!value) {
      skip(number, error);
      continue;
    }
    value->name = name;
    // A later value with the same name in the same key replaces the earlier one.
    key->values[name] = std::move(*value);
  }
  return skipped;
}

std::string RegistryHive::Serialize() const {
  std::string out(kHeader);
  out += "\n\n";
  for (const auto& [path, key] : keys_) {
    // A root with no values is left out; a key without values is still written so that it survives
    // a round trip.
    if (path.empty() && key.values.empty()) continue;
    out += '[';
    out += root_name_;
    if (!path.empty()) {
      out += '\\';
      // Writes key.path, the spelling stored when the key was made, not the map's lookup key.
      out += key.path;
    }
    out += "]\n";
    for (const auto& entry : key.values) AppendValue(out, entry.second);
    out += '\n';
  }
  return out;
}

const RegistryHive::Key* RegistryHive::Find(std::string_view path) const {
  if (path.empty()) {
    // The root always reads as present, as an empty key when it has no entry, so readers never see
    // it as deleted.
    static const Key kEmptyRoot;
    const auto it = keys_.find(path);
    return it == keys_.end() ? &kEmptyRoot : &it->second;
  }
  const auto it = keys_.find(path);
  return it == keys_.end() ? nullptr : &it->second;
}

RegistryHive::Key* RegistryHive::Find(std::string_view path) {
  auto it = keys_.find(path);
  if (it == keys_.end() && path.empty()) {
    // Writers get a real root entry on demand, so values can be stored at the root.
    it = keys_.emplace(std::string(), Key{}).first;
  }
  return it == keys_.end() ? nullptr : &it->second;
}

// Tries every prefix in turn: "A\B\C" checks "A", then "A\B", then "A\B\C". Keys that already
// exist keep their spelling. Returns whether any key was added, and false for the root.
bool RegistryHive::Create(std::string_view path) {
  if (path.empty()) return false;
  bool created = false;
  size_t end = 0;
  while (end != std::string_view::npos) {
    end = path.find('\\', end + 1);
    const std::string_view prefix = path.substr(0, end);
    if (keys_.find(prefix) != keys_.end()) continue;
    keys_.emplace(std::string(prefix), Key{std::string(prefix), {}});
    created = true;
  }
  return created;
}

std::vector<std::string> RegistryHive::SubKeyNames(std::string_view path) const {
  std::vector<std::string> names;
  for (const auto& [key_path, key] : keys_) {
    // The size check excludes the key itself; the backslash check below keeps direct children
    // only. Example: under "Software", keys "Software\Acme" and "Software\Acme\Tool" give
    // ["Acme"].
    if (key_path.size() <= path.size() || !IsAtOrBelow(key_path, path)) continue;
    std::string_view rest = std::string_view(key.path).substr(path.empty() ? 0 : path.size() + 1);
    if (rest.find('\\') != std::string_view::npos) continue;
    names.emplace_back(rest);
  }
  return names;
}

void RegistryHive::Erase(std::string_view path) {
  // Removes the key and all its descendants. The root is never erased; Clear is used to empty it.
  if (path.empty()) return;
  std::erase_if(keys_, [&](const auto& entry) { return IsAtOrBelow(entry.first, path); });
}

void RegistryHive::Clear(std::string_view path) {
  const std::string own(path);
  std::erase_if(keys_, [&](const auto& entry) {
    return entry.first.size() > own.size() && IsAtOrBelow(entry.first, own);
  });
  // Keeps the key itself and drops only its values; for the root, the non-const Find creates an
  // empty entry, which Serialize then leaves out.
  if (Key* key = Find(own)) key->values.clear();
}

bool RegistryHive::operator==(const RegistryHive& other) const {
  // Equal when the written texts match: same keys with the same stored spellings and the same
  // value bytes. A valueless root counts the same as a missing one.
  return Serialize() == other.Serialize();
}

}  // namespace platform
