// OdbcIni reads, without asking the driver manager, what unixODBC reads
// from its configuration files: a data source's settings and the library a
// driver name stands for. It is asked only so that those files can be
// looked at before anything opens them (the driver manager caches its own
// answers for the process, and the driver then reads from that cache, so
// asking it here would change what a later connection sees). Nothing is
// written.
//
// The files, where unixODBC 2.3 looks for them (Locate), in the order the
// first connection of a process opens them (the data sources' only where
// the driver manager or the driver finds a data source name):
//   drivers       $ODBCSYSINI (else /etc) / $ODBCINSTINI (else
//                 odbcinst.ini), then $HOME/.odbcinst.ini (HOME unset:
//                 /home/.odbcinst.ini). The first file with the driver's
//                 section gives its library: Driver64, which the 64-bit
//                 driver manager reads first, else Driver.
//   data sources  the user's file: $ODBCINI, else .odbc.ini in the home
//                 folder the password database gives for the real user id
//                 (not $HOME), else /home/.odbc.ini; then the system's:
//                 $ODBCSYSINI (else /etc) /odbc.ini. Each key is the
//                 user's file's where its section has it, else the
//                 system's. ODBCSEARCH=ODBC_SYSTEM_DSN leaves the user's
//                 file out, ODBC_USER_DSN the system's.
// A variable set to the empty text counts as set, but for ODBCINI.
// Section and key names are matched without regard to case; an empty value
// counts as none; a file that is not there, not a regular file or larger
// than kMaxFileBytes counts as empty. An object reads each file once, at
// its first question about it.
//
// The driver manager opens these files with a plain open, which waits for
// ever on a FIFO (and it opens the user's data sources for writing, to make
// the file when it is missing): CheckFiles refuses one that is there but is
// not a regular file before anything connects.
#ifndef POSBRIDGE_DESIGNER_ODBCINI_H_
#define POSBRIDGE_DESIGNER_ODBCINI_H_

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class OdbcIni {
 public:
  static constexpr size_t kMaxFileBytes = 1 << 20;

  // The four files, each a path; an empty path names no file.
  struct Files {
    std::string user_sources;
    std::string system_sources;
    std::string system_drivers;
    std::string user_drivers;
  };

  // The files unixODBC reads for this process: from the environment and,
  // for the user's data sources, the password database. A file the search
  // leaves out has an empty path.
  static Files Locate();

  explicit OdbcIni(Files files = Locate()) : files_(std::move(files)) {}

  // The value of `key` in data source `name`'s section; nullopt when
  // neither file has it.
  std::optional<std::string> DataSourceValue(std::string_view name, std::string_view key) const;

  // The library that `driver` stands for: itself when it is a path (holds
  // '/'), else what the drivers' files give for it; nullopt when they name
  // none.
  std::optional<std::string> DriverLibrary(std::string_view driver) const;

  // The files a connection opens: the drivers' always, the data sources'
  // where its string names a data source.
  enum class Opened { kDrivers, kDriversAndDataSources };

  // Whether each of the files that `opened` names is missing, cannot be
  // reached (the driver manager then reads none) or is a regular file (or
  // a link to one); otherwise false, with the first other one, in the
  // order the driver manager opens them, and why in *problem ("<path>: a
  // FIFO, not a regular file").
  bool CheckFiles(Opened opened, std::string* problem) const;

  // The non-empty value of `key` in `section` of the INI text.
  static std::optional<std::string> Value(std::string_view text, std::string_view section,
                                          std::string_view key);
  // Whether the INI text has `section`.
  static bool HasSection(std::string_view text, std::string_view section);

 private:
  // The text of the file at path, read once for this object; empty when
  // there is none to read.
  const std::string& FileText(const std::string& path) const;

  Files files_;
  mutable std::map<std::string, std::string> texts_;
};

#endif  // POSBRIDGE_DESIGNER_ODBCINI_H_
