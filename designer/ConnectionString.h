// ConnectionString reads and writes connection strings: the OLE DB form
// the designer keeps ("Provider=SQLite;Data Source=/data/pos.db") and the
// ODBC form that may stand in its "Extended Properties"
// ("DRIVER={SQLite3};DATABASE=/data/pos.db").
//
// Both are key=value pairs separated by ';'. Keys are compared without
// regard to case; blanks around keys and unquoted values are dropped; empty
// pairs are skipped; a later pair with the same key replaces the earlier.
// OLE DB values may be quoted with '"' or '\'' (the quote doubled inside);
// ODBC values with braces ('}' doubled inside). A key holding '=' is written
// with "==" in the OLE DB form.
//
// RemovePasswords drops every password a string can carry: the keys
// "Password" and "PWD" (in any case), any key ending in " Password", and
// the same inside any value that is itself a connection string (an ODBC
// string in "Extended Properties" or in "Data Source", a braced ODBC value),
// at any depth. A value that holds '=' but cannot be read, and names a
// password key, is dropped whole.
//
// A file DSN is the ODBC form kept in a file: "key=value" lines under the
// section "[ODBC]".
#ifndef POSBRIDGE_DESIGNER_CONNECTIONSTRING_H_
#define POSBRIDGE_DESIGNER_CONNECTIONSTRING_H_

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class ConnectionString {
 public:
  enum class Syntax { kOleDb, kOdbc };

  // The message for a string that breaks the rules above.
  static constexpr const char* kFormatError =
      "Format of the initialization string does not conform to OLE DB.";

  explicit ConnectionString(Syntax syntax = Syntax::kOleDb) : syntax_(syntax) {}

  // nullopt for text that breaks the rules: a pair without '=', an empty
  // key, an unclosed quote, text after a closing quote.
  static std::optional<ConnectionString> Parse(std::string_view text,
                                               Syntax syntax = Syntax::kOleDb);
  // The ODBC string of a file DSN's text: the keys of its [ODBC] section
  // (the section's name without regard to case; blanks around keys and
  // values dropped; lines starting with ';' or '#' are comments, and lines
  // with an empty key are passed over; a UTF-8 byte order mark at the start
  // is skipped), each value as it stands when it is braced, else braced
  // where it would be syntax. Time is linear in the text's length.
  static ConnectionString FromFileDsn(std::string_view text);

  // The value of key; empty when it is not there.
  std::string Get(std::string_view key) const;
  bool Has(std::string_view key) const;
  // Sets key, in place when it is there, else at the end; a look-up by
  // key, so a string of n keys is built in linear time.
  void Set(std::string_view key, std::string_view value);
  // ODBC only: key's value with its braces taken off ("}}" read as '}'),
  // and key set to text, braced where ';', '=', a brace or outer blanks
  // would otherwise be read as syntax.
  std::string GetUnquoted(std::string_view key) const;
  void SetQuoted(std::string_view key, std::string_view text);
  void Remove(std::string_view key);
  // ODBC only: removes key, and every pair whose value shows key to a
  // reader that splits the string at every ';', braces or not (as the
  // SQLite ODBC driver does: "Foo={a;NoCreat=0}" sets its NoCreat).
  void RemoveEverywhere(std::string_view key);
  // ODBC only: the same, but key's own pair stays.
  void RemoveHidden(std::string_view key);

  void RemovePasswords();

  // The pairs in order, quoted where a value needs it.
  std::string ToString() const;

  // text without its passwords; empty when it cannot be parsed (and so
  // could hide one).
  static std::string WithoutPasswords(std::string_view text);

  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

 private:
  // RemovePasswords at a nesting depth; true when something was removed.
  bool StripPasswords(int depth);
  // index_ made afresh from pairs_, after pairs were removed.
  void Reindex();

  Syntax syntax_;
  std::vector<std::pair<std::string, std::string>> pairs_;
  // Each key in lower case -> its place in pairs_.
  std::unordered_map<std::string, size_t> index_;
};

#endif  // POSBRIDGE_DESIGNER_CONNECTIONSTRING_H_
