#include "designer/OdbcIni.h"

#include <gtest/gtest.h>

namespace {

TEST(OdbcIniTest, ValueIsReadFromItsOwnSectionWithoutRegardToCase) {
  const std::string text =
      "; a comment\n"
      "[Other]\nDatabase=/other.db\n"
      "[ PosDsn ]\r\n"
      "  DATABASE = /pos.db \r\n"
      "Driver=SQLite3\n"
      "[Next]\nTimeout=5\n";
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"posdsn", "database", "/pos.db"},
      {"POSDSN", "Driver", "SQLite3"},
      {"other", "Database", "/other.db"},
      {"posdsn", "Timeout", std::nullopt},  // the next section's
      {"missing", "Database", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.key);
    EXPECT_EQ(OdbcIni::Value(text, c.section, c.key), c.value);
  }
}

TEST(OdbcIniTest, ADriverThatIsAPathStandsForItself) {
  EXPECT_EQ(OdbcIni::DriverLibrary("/usr/lib/libdriver.so"), "/usr/lib/libdriver.so");
  EXPECT_EQ(OdbcIni::DriverLibrary(""), std::nullopt);
}

}  // namespace
