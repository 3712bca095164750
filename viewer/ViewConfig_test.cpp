// Reading the view configuration into the parser's tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/AllocationWatch.h"
#include "viewer/ParserProbe.h"

namespace {

using Titles = CPOSItouchParser::Table<std::vector<std::string>>;
using Strings = CPOSItouchParser::Table<std::string>;
using Actions = CPOSItouchParser::Table<int>;
using Formats = CPOSItouchParser::Table<TextFormat>;
using Events = CPOSItouchParser::Table<EventParam>;

// Re-declares m_eventParams as public so the test can set a watched field's last value directly.
class EventProbe : public ParserProbe {
 public:
  using CPOSItouchParser::m_eventParams;
};

// Every function number's title lines, as the rendering prints them.
Titles TitleLines(const CPOSItouchParser& parser) {
  // Keys come only from Titles(), so a number whose header had no lines is absent rather than
  // mapped to an empty list.
  Titles titles;
  for (const auto& [number, runs] : parser.Titles()) titles[number] = parser.TitleLinesOf(number);
  return titles;
}

// Trailing white space is cut and blank lines are dropped, then everything from // on is cut, so a
// comment-only line stays as an empty line. A line is a header only if it then starts with [ and
// ends with ]. An empty header piece names nothing, while a blank one names the empty number.
// Lines keep at most 1023 characters.
TEST(ViewConfig, TitleSectionsHeadersAndComments) {
  const struct {
    std::string config;
    Titles titles;
  } cases[] = {
      {"[12, 13]\nSale <Summa>\n[12]\nAgain", {{"12", {"Sale <Summa>", "Again"}}, {"13", {"Sale <Summa>"}}}},
      {"before any header\n[5]\nA", {{"5", {"A"}}}},
      // A header followed by a blank and a comment is a line of the section.
      {"[1]\n[12] // c\nline", {{"1", {"[12] ", "line"}}}},
      {"[12]// c\nline", {{"12", {"line"}}}},
      {"[5]\n// only a comment\nSale <Summa> // note\nhttp://x", {{"5", {"", "Sale <Summa> ", "http:"}}}},
      {"[5]\r\nA \t\r\n\r\n   \r\nB", {{"5", {"A", "B"}}}},
      {"[prolog]\n12\n[PROLOG ]\n13", {{"prolog", {"12"}}, {"PROLOG", {"13"}}}},
      {"[ ]\nx\n[]\ny\n[,,]\nz", {{"", {"x"}}}},
      {"[5]\n[x\nx]\n[\n]", {{"5", {"[x", "x]", "[", "]"}}}},
      {"[7]\n" + std::string(1020, 'a') + "bcdefg   \nnext",
       {{"7", {std::string(1020, 'a') + "bcd", "next"}}}},
      // Each line for each piece of the header, in order.
      {"[12,13, 12]\nA\nB\n[12]\nC", {{"12", {"A", "A", "B", "B", "C"}}, {"13", {"A", "B"}}}},
      // A header without lines gives its numbers no titles.
      {"[12]\n[13]\nx\n[12]", {{"13", {"x"}}}},
  };
  for (const auto& c : cases) {
    ParserProbe parser;
    parser.LoadViewConfig(c.config);
    EXPECT_EQ(TitleLines(parser), c.titles) << c.config;
  }
}

// The config is 3,022 bytes, so the load may allocate at most 193,408 bytes. That leaves room for
// lines kept once with a repeat count, but not for a copy per header piece.
TEST(ViewConfig, AHeaderThatRepeatsANumberCostsNoMoreThanTheText) {
  // A thousand one-letter lines under a header that names 48 340 times:
  // stored once per piece of the header, they took some 11 MB.
  std::string config = "[48";
  for (int i = 1; i < 340; ++i) config += ",48";
  config += "]\n";
  for (int i = 0; i < 1000; ++i) config += "a\n";
  ParserProbe parser;
  size_t allocated = 0;
  {
    // Only the load is watched, not the building of the config or the parser.
    const testsupport::AllocationWatch watch;
    parser.LoadViewConfig(config);
    allocated = watch.Allocated();
  }
  EXPECT_LE(allocated, 64 * config.size());
}

// Keys keep leading blanks and the blank before a cut comment, so 12, ' 12' and '12 ' are
// different keys, and a comment-only line becomes the empty key. A repeated number takes the
// action of the last section that lists it.
TEST(ViewConfig, DatabaseActionsKeyOnTheWholeLine) {
  ParserProbe parser;
  parser.LoadViewConfig(
      "[PROLOG]\n12\n 12\n12 // c\n13// c\n// only\n[BODY]\n48\n[EPILOG]\n12\n[TRANSFORM]\n");
  EXPECT_EQ(parser.DbActions(), (Actions{{"12", DB_EPILOG},
                                         {" 12", DB_PROLOG},
                                         {"12 ", DB_PROLOG},
                                         {"13", DB_PROLOG},
                                         {"", DB_PROLOG},
                                         {"48", DB_BODY}}));
}

// Lines split at '=' with empty pieces skipped, so =y gives key y with an empty value. A third
// piece is dropped, and a repeated key keeps its last value.
TEST(ViewConfig, TransformRules) {
  ParserProbe parser;
  parser.LoadViewConfig("[TRANSFORM]\nTotal = Summa\nx\n=y\n// only\na=b=c\nTotal=Sum2");
  EXPECT_EQ(parser.Transform(),
            (Strings{{"Total", "Sum2"}, {"x", ""}, {"y", ""}, {"", ""}, {"a", "b"}}));
}

// After '=', empty comma pieces are skipped. The first piece is the width and the rest hold
// case-sensitive words found anywhere in them, so Name=,left reads left as width 0 and leftright
// gives right. A line is kept only when some non-empty piece follows '='.
TEST(ViewConfig, TextFormatLines) {
  const struct {
    const char* line;
    bool present;
    TextFormat format;
  } cases[] = {
      {"Name=10,right", true, {10, ALIGN_RIGHT, CASE_NONE}},
      {"Name=20,center upper", true, {20, ALIGN_CENTER, CASE_UPPER}},
      {"Name=20,leftright", true, {20, ALIGN_RIGHT, CASE_NONE}},
      {"Name=20,rightleft", true, {20, ALIGN_RIGHT, CASE_NONE}},
      {"Name=20,lower,upper", true, {20, ALIGN_NONE, CASE_LOWER}},
      {"Name=20,LEFT", true, {20, ALIGN_NONE, CASE_NONE}},
      {"Name=20", true, {20, ALIGN_NONE, CASE_NONE}},
      {"Name=,left", true, {0, ALIGN_NONE, CASE_NONE}},
      {"Name=,,7,left", true, {7, ALIGN_LEFT, CASE_NONE}},
      {"Name=abc", true, {0, ALIGN_NONE, CASE_NONE}},
      {"Name = \t-5,right", true, {-5, ALIGN_RIGHT, CASE_NONE}},
      {"Name=12abc,left", true, {12, ALIGN_LEFT, CASE_NONE}},
      {"Name=99999999999,left", true, {2147483647, ALIGN_LEFT, CASE_NONE}},
      {"Name=,,,", false, {}},
      {"Name", false, {}},
      {"Name=", false, {}},
      {"// only", false, {}},
  };
  for (const auto& c : cases) {
    ParserProbe parser;
    parser.LoadViewConfig(std::string("[PARAM_TEXT_FORMAT]\n") + c.line);
    if (!c.present) {
      EXPECT_TRUE(parser.TextFormats().empty()) << c.line;
      continue;
    }
    EXPECT_EQ(parser.TextFormats(), (Formats{{"Name", c.format}})) << c.line;
  }
}

// The first comma piece names the field and the trimmed second piece is its message, else NEW
// TRANSACTION SET. Further pieces are dropped.
TEST(ViewConfig, WatchedFields) {
  ParserProbe parser;
  parser.LoadViewConfig("[PROLOG_EVENT_PARAM]\nShift\nDay, New day \na,b,c\n// only");
  EXPECT_EQ(parser.EventParams(), (Events{{"Shift", {0, "NEW TRANSACTION SET"}},
                                          {"Day", {0, "New day"}},
                                          {"a", {0, "b"}},
                                          {"", {0, "NEW TRANSACTION SET"}}}));
}

// Watched fields survive a load that lists none and keep their last value, while listing a field
// again resets that value to 0.
TEST(ViewConfig, EachLoadReplacesTheTablesButWatchedFieldsStay) {
  const std::string full =
      "[PROLOG_EVENT_PARAM]\nShift\n[1]\nt\n[TRANSFORM]\na=b\n[BODY]\n1\n[PARAM_TEXT_FORMAT]\nA=1";
  EventProbe parser;
  parser.LoadViewConfig(full);
  parser.m_eventParams["Shift"].lastValue = 7;
  for (const std::string& other : {std::string(), std::string("\n \r\n"), std::string("[2]\nu")}) {
    parser.LoadViewConfig(other);
    EXPECT_TRUE(parser.Transform().empty());
    EXPECT_TRUE(parser.DbActions().empty());
    EXPECT_TRUE(parser.TextFormats().empty());
    EXPECT_EQ(parser.Titles().count("1"), 0u);
    EXPECT_EQ(parser.EventParams(), (Events{{"Shift", {7, "NEW TRANSACTION SET"}}}));
  }
  parser.LoadViewConfig(full);
  EXPECT_EQ(parser.EventParams().at("Shift").lastValue, 0);
}

}  // namespace
