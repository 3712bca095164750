// OdbcIni reads, without asking the driver manager, what unixODBC reads
// from its configuration files: a data source's settings and the library a
// driver name stands for. It is asked only so that those files can be
// looked at before anything opens them (the driver manager caches its own
// answers for the process, and the driver then reads from that cache, so
// asking it here would change what a later connection sees). Nothing is
// written.
//
// The files, as unixODBC finds them: a data source in the user's file
// ($ODBCINI, else ~/.odbc.ini), then in the system's ($ODBCSYSINI/odbc.ini,
// else /etc/odbc.ini); drivers in $ODBCSYSINI (else /etc) / $ODBCINSTINI
// (else odbcinst.ini). Section and key names are matched without regard to
// case; a file that is not there, not a regular file or larger than
// kMaxFileBytes counts as empty.
#ifndef POSBRIDGE_DESIGNER_ODBCINI_H_
#define POSBRIDGE_DESIGNER_ODBCINI_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class OdbcIni {
 public:
  static constexpr size_t kMaxFileBytes = 1 << 20;

  // The value of `key` in data source `name`'s section; nullopt when
  // neither file has it.
  static std::optional<std::string> DataSourceValue(std::string_view name, std::string_view key);

  // The library that `driver` stands for: itself when it is a path (holds
  // '/'), else the Driver key of its section in odbcinst.ini; nullopt when
  // that names none.
  static std::optional<std::string> DriverLibrary(std::string_view driver);

  // The value of `key` in `section` of the INI text.
  static std::optional<std::string> Value(std::string_view text, std::string_view section,
                                          std::string_view key);
};

#endif  // POSBRIDGE_DESIGNER_ODBCINI_H_
