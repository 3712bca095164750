/*
 * Tests ConnectionString on tables of literal strings: parsing OLE DB and ODBC text, writing it
 * back, reading file DSNs, and removing passwords. Round trips feed ToString's output back into
 * Parse, to check that writing loses no pair and, for ODBC, that text set with SetQuoted reads
 * back unchanged through GetUnquoted.
 */
#include "designer/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

TEST(ConnectionStringTest, ReadsKeysAndValuesByTheRules) {
  const auto s = ConnectionString::Parse(
      " Provider = SQLite ; data source=\"/a;b/pos.db\";;Mode='Read \"only\"';"
      "A==B=x;Empty=;User ID=\"say \"\"hi\"\"\"");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Get("PROVIDER"), "SQLite");
  EXPECT_EQ(s->Get("Data Source"), "/a;b/pos.db");
  EXPECT_EQ(s->Get("mode"), "Read \"only\"");
  EXPECT_EQ(s->Get("A=B"), "x");
  EXPECT_TRUE(s->Has("Empty"));
  EXPECT_EQ(s->Get("User ID"), "say \"hi\"");
  EXPECT_FALSE(s->Has("Password"));

  // Written back and read again, every pair is the same.
  const auto again = ConnectionString::Parse(s->ToString());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pairs(), s->pairs());
}

TEST(ConnectionStringTest, TextThatBreaksTheRulesIsRefused) {
  // Refused in order: a final pair with no '=', the same after a good pair, an empty key, an
  // unclosed quote, text after a closing quote, and a last key with no value.
  for (const char* text : {"garbage", "Provider=SQLite;garbage", "=x", "a=\"open", "a=\"x\" y",
                           "Provider=SQLite;Data Source"}) {
    EXPECT_FALSE(ConnectionString::Parse(text)) << text;
  }
  for (const char* text : {"", ";", " ; ;", "a=1;"}) EXPECT_TRUE(ConnectionString::Parse(text)) << text;
}

TEST(ConnectionStringTest, OdbcStringsKeepTheirBraces) {
  // Inside braces "}}" stands for one '}'. The value is stored with its braces and written back
  // unchanged.
  const auto s = ConnectionString::Parse("DRIVER={SQLite3};DATABASE={/x;y}}z.db};PWD=p",
                                         ConnectionString::Syntax::kOdbc);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Get("driver"), "{SQLite3}");
  EXPECT_EQ(s->Get("database"), "{/x;y}}z.db}");
  EXPECT_EQ(s->ToString(), "DRIVER={SQLite3};DATABASE={/x;y}}z.db};PWD=p");
  EXPECT_FALSE(ConnectionString::Parse("DRIVER={SQLite3", ConnectionString::Syntax::kOdbc));
}

TEST(ConnectionStringTest, OdbcValuesSetFromTextAreNeverSyntax) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"plain", "K=plain"},
      {"pw;DRIVER={Other}", "K={pw;DRIVER={Other}}}"},
      {"a=b", "K={a=b}"},
      {"}", "K={}}}"},
      {"{x", "K={{x}"},
      {" blank ", "K={ blank }"},
      {"", "K="},
  };
  for (const Case& c : cases) {
    ConnectionString odbc(ConnectionString::Syntax::kOdbc);
    odbc.SetQuoted("K", c.text);
    EXPECT_EQ(odbc.ToString(), c.written) << c.text;
    const auto again = ConnectionString::Parse(odbc.ToString(), ConnectionString::Syntax::kOdbc);
    ASSERT_TRUE(again) << c.text;
    EXPECT_EQ(again->pairs().size(), 1u) << c.text;
    EXPECT_EQ(again->GetUnquoted("k"), c.text);
  }
}

TEST(ConnectionStringTest, FileDsnGivesTheKeysOfItsOdbcSection) {
  struct Case {
    const char* text;
    const char* odbc;
  };
  const Case cases[] = {
      {"; made on Windows\r\n[Other]\r\nDATABASE=/not/this.db\r\n[odbc]\r\n DRIVER = {SQLite3} \r\n"
       "# a comment\r\nDATABASE=/data/a;b.db\r\nno equals sign\r\nTimeout=\r\n[Later]\r\nUID=other\r\n",
       "DRIVER={SQLite3};DATABASE={/data/a;b.db};Timeout="},
      // Comments that hold '=', and a line whose key is empty.
      {"[ODBC]\n#NoCreat=0\n;DATABASE=/c.db\n=x\n = y\nDRIVER=SQLite3\n", "DRIVER=SQLite3"},
      // A byte order mark before the first line.
      {"\xEF\xBB\xBF[ODBC]\r\nDRIVER=SQLite3\r\n", "DRIVER=SQLite3"},
      // A later line with the same key (in any case) sets it in place.
      {"[ODBC]\nA=1\nB=2\na=3\n", "A=3;B=2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectionString::FromFileDsn(c.text).ToString(), c.odbc) << c.text;
}

TEST(ConnectionStringTest, EveryPasswordIsRemoved) {
  struct Case {
    const char* text;
    const char* without;
  };
  const Case cases[] = {
      {"Provider=SQLite;Data Source=/p.db;Password=s", "Provider=SQLite;Data Source=/p.db"},
      {"pwd=s;Provider=MSDASQL", "Provider=MSDASQL"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=s;Data Source=a.mdb",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb"},
      {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};PWD={s;t};UID=u\"",
       "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};UID=u\""},
      {"Provider=MSDASQL;Extended Properties=\"DSN=x;PWD={open\"", "Provider=MSDASQL"},
      {"not a connection string Password=s", ""},
      {"garbage;Password=s", ""},
      {"Provider=SQLite;User ID=kassa", "Provider=SQLite;User ID=kassa"},
      // An ODBC string in "Data Source", keys in any case, braced values.
      {"Provider=MSDASQL;Data Source=\"DRIVER={SQLite3};DATABASE=/new.db;PWD=secret\"",
       "Provider=MSDASQL;Data Source=\"DRIVER={SQLite3};DATABASE=/new.db\""},
      {"Provider=MSDASQL;Extended Properties=\"DSN=x;pAsSwOrD=s;Pwd=t\"", "Provider=MSDASQL;Extended Properties=DSN=x"},
      {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Options={Mode=1;PWD={s}}}\"",
       "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Options={Mode=1}\""},
      {"Provider=SQLite;Data Source=\"x=1;pwd={open\"", "Provider=SQLite"},
      // Nothing to remove: the values stay as they were.
      {"Provider=SQLite;Data Source=/data/a=b.db", "Provider=SQLite;Data Source=/data/a=b.db"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=\"Excel 8.0;HDR=Yes\"",
       "Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=\"Excel 8.0;HDR=Yes\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConnectionString::WithoutPasswords(c.text), c.without) << c.text;
}

}  // namespace
