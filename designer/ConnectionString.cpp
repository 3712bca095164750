#include "designer/ConnectionString.h"

#include <algorithm>
#include <cctype>

#include "designer/KeyName.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n";
// How deep connection strings held in values are looked into; a value
// deeper than this that names a password is dropped.
constexpr int kMaxNesting = 8;

// A UTF-8 byte order mark, as some editors write at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool EndsWithKey(std::string_view key, std::string_view tail) {
  return key.size() >= tail.size() && SameKey(key.substr(key.size() - tail.size()), tail);
}

bool IsPasswordKey(std::string_view key) {
  return SameKey(key, "Password") || SameKey(key, "PWD") || EndsWithKey(key, " Password");
}

// Whether text names a password key anywhere, in any case.
bool MentionsPassword(std::string_view text) {
  const std::string lower = LowerKey(text);
  return lower.find("pwd") != std::string::npos || lower.find("password") != std::string::npos;
}

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Reads a quoted value starting at text[pos] (the opening quote); the
// closing quote doubled stands for itself. Moves pos past the closing quote.
std::optional<std::string> ReadQuoted(std::string_view text, size_t& pos, char close) {
  std::string value;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] != close) {
      value += text[pos];
      continue;
    }
    if (pos + 1 < text.size() && text[pos + 1] == close) {
      value += close;
      ++pos;
      continue;
    }
    ++pos;
    return value;
  }
  return std::nullopt;
}

bool NeedsQuotes(std::string_view value, ConnectionString::Syntax syntax) {
  if (value.empty()) return false;
  if (value != Trim(value)) return true;
  if (syntax == ConnectionString::Syntax::kOdbc) {
    return value.find_first_of(";{}=") != std::string_view::npos;
  }
  return value.find_first_of(";\"'") != std::string_view::npos;
}

// value between open and close, the closing character doubled inside.
std::string Enclose(std::string_view value, char open, char close) {
  std::string out(1, open);
  for (char c : value) {
    out += c;
    if (c == close) out += close;
  }
  return out + close;
}

// An ODBC value without its braces ("}}" read as '}'); a value that is not
// braced, or whose braces do not close, as it is.
std::string Unbraced(const std::string& value) {
  if (value.empty() || value.front() != '{') return value;
  size_t pos = 0;
  return ReadQuoted(value, pos, '}').value_or(value);
}

std::string Quote(std::string_view value, ConnectionString::Syntax syntax) {
  if (!NeedsQuotes(value, syntax)) return std::string(value);
  if (syntax == ConnectionString::Syntax::kOdbc) return Enclose(value, '{', '}');
  const bool single = value.find('"') != std::string_view::npos && value.find('\'') == std::string_view::npos;
  return single ? Enclose(value, '\'', '\'') : Enclose(value, '"', '"');
}

// Whether value, split at every ';' whatever its braces, holds a segment
// "key=..." after its first.
bool ShowsKey(std::string_view value, std::string_view key) {
  for (size_t end = value.find(';'); end != std::string_view::npos;) {
    const size_t start = end + 1;
    end = value.find(';', start);
    const std::string_view segment = value.substr(start, end == std::string_view::npos ? end : end - start);
    const size_t equals = segment.find('=');
    if (equals != std::string_view::npos && SameKey(Trim(segment.substr(0, equals)), key)) return true;
  }
  return false;
}

}  // namespace

ConnectionString ConnectionString::FromFileDsn(std::string_view text) {
  ConnectionString result(Syntax::kOdbc);
  bool in_odbc = false;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      in_odbc = SameKey(line, "[ODBC]");
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_odbc || equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (key.empty()) continue;
    const bool braced = value.size() >= 2 && value.front() == '{' && value.back() == '}';
    if (braced) {
      result.Set(key, value);
    } else {
      result.SetQuoted(key, value);
    }
  }
  return result;
}

std::optional<ConnectionString> ConnectionString::Parse(std::string_view text, Syntax syntax) {
  ConnectionString result(syntax);
  size_t pos = 0;
  while (pos < text.size()) {
    // Key, up to '=' ("==" is a '=' of the key in the OLE DB form).
    std::string key;
    for (;; ++pos) {
      if (pos >= text.size()) {
        if (!Trim(key).empty()) return std::nullopt;
        return result;
      }
      const char c = text[pos];
      if (c == ';') {
        if (!Trim(key).empty()) return std::nullopt;
        key.clear();
        continue;
      }
      if (c != '=') {
        key += c;
        continue;
      }
      if (syntax == Syntax::kOleDb && pos + 1 < text.size() && text[pos + 1] == '=') {
        key += '=';
        ++pos;
        continue;
      }
      ++pos;
      break;
    }
    const std::string_view trimmed_key = Trim(key);
    if (trimmed_key.empty()) return std::nullopt;

    // Value, up to ';' or the end.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::string value;
    const char first = pos < text.size() ? text[pos] : '\0';
    const bool quoted = syntax == Syntax::kOdbc ? first == '{' : (first == '"' || first == '\'');
    if (quoted) {
      const size_t start = pos;
      std::optional<std::string> read =
          ReadQuoted(text, pos, syntax == Syntax::kOdbc ? '}' : first);
      if (!read) return std::nullopt;
      // An ODBC value keeps its braces as written, for the driver to read.
      value = syntax == Syntax::kOdbc ? std::string(text.substr(start, pos - start)) : *read;
      while (pos < text.size() && text[pos] != ';') {
        if (kBlanks.find(text[pos]) == std::string_view::npos) return std::nullopt;
        ++pos;
      }
    } else {
      const size_t end = std::min(text.find(';', pos), text.size());
      value = std::string(Trim(text.substr(pos, end - pos)));
      pos = end;
    }
    if (pos < text.size()) ++pos;  // the ';'
    result.Set(trimmed_key, value);
  }
  return result;
}

std::string ConnectionString::Get(std::string_view key) const {
  const auto it = index_.find(LowerKey(key));
  return it == index_.end() ? std::string() : pairs_[it->second].second;
}

bool ConnectionString::Has(std::string_view key) const { return index_.count(LowerKey(key)) != 0; }

void ConnectionString::Set(std::string_view key, std::string_view value) {
  const auto [it, added] = index_.try_emplace(LowerKey(key), pairs_.size());
  if (!added) {
    pairs_[it->second].second = value;
    return;
  }
  pairs_.emplace_back(key, value);
}

void ConnectionString::Reindex() {
  index_.clear();
  for (size_t i = 0; i < pairs_.size(); ++i) index_.emplace(LowerKey(pairs_[i].first), i);
}

void ConnectionString::Remove(std::string_view key) {
  if (std::erase_if(pairs_, [&](const auto& p) { return SameKey(p.first, key); }) != 0) Reindex();
}

void ConnectionString::RemoveEverywhere(std::string_view key) {
  if (std::erase_if(pairs_, [&](const auto& p) { return SameKey(p.first, key) || ShowsKey(p.second, key); }) != 0) {
    Reindex();
  }
}

void ConnectionString::RemoveHidden(std::string_view key) {
  if (std::erase_if(pairs_, [&](const auto& p) { return !SameKey(p.first, key) && ShowsKey(p.second, key); }) != 0) {
    Reindex();
  }
}

std::string ConnectionString::GetUnquoted(std::string_view key) const {
  const std::string raw = Get(key);
  return syntax_ == Syntax::kOdbc ? Unbraced(raw) : raw;
}

void ConnectionString::SetQuoted(std::string_view key, std::string_view text) {
  Set(key, syntax_ == Syntax::kOdbc ? Quote(text, syntax_) : std::string(text));
}

void ConnectionString::RemovePasswords() { StripPasswords(0); }

bool ConnectionString::StripPasswords(int depth) {
  bool changed = std::erase_if(pairs_, [](const auto& p) { return IsPasswordKey(p.first); }) != 0;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    std::string& value = it->second;
    if (value.find('=') == std::string::npos) {
      ++it;
      continue;
    }
    // A connection string held in the value; an ODBC value keeps its
    // braces, so look inside them.
    const bool braced = syntax_ == Syntax::kOdbc && value.front() == '{';
    const std::string inner = braced ? Unbraced(value) : value;
    std::optional<ConnectionString> nested;
    if (depth < kMaxNesting) nested = Parse(inner, Syntax::kOdbc);
    if (!nested) {
      // Text that cannot be read could hide a password.
      if (MentionsPassword(inner)) {
        it = pairs_.erase(it);
        changed = true;
      } else {
        ++it;
      }
      continue;
    }
    if (nested->StripPasswords(depth + 1)) {
      const std::string text = nested->ToString();
      value = braced ? Enclose(text, '{', '}') : text;
      changed = true;
    }
    ++it;
  }
  if (changed) Reindex();
  return changed;
}

std::string ConnectionString::ToString() const {
  std::string out;
  for (const auto& [key, value] : pairs_) {
    if (!out.empty()) out += ';';
    for (char c : key) {
      out += c;
      if (c == '=' && syntax_ == Syntax::kOleDb) out += '=';
    }
    out += '=';
    // An ODBC value read in braces has them still.
    const bool braced = syntax_ == Syntax::kOdbc && !value.empty() && value.front() == '{';
    out += braced ? value : Quote(value, syntax_);
  }
  return out;
}

std::string ConnectionString::WithoutPasswords(std::string_view text) {
  std::optional<ConnectionString> parsed = Parse(text);
  if (!parsed) return {};
  parsed->RemovePasswords();
  return parsed->ToString();
}
