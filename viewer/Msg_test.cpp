// Protocol log lines (Msg) and their import as Journal blocks.
#include "viewer/Msg.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/ParserProbe.h"
#include "viewer/ProtocolLog.h"

namespace {

// One FromString scenario: the line read and the three parts and parameters it must give.
struct LineCase {
  const char* name;
  std::string line;
  std::string part1, part2, part3;
  Msg::Params params;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class FromString : public ::testing::TestWithParam<LineCase> {};

TEST_P(FromString, PartsAndParameters) {
  const LineCase& c = GetParam();
  Msg msg;
  // The object is first loaded with other parts and a parameter, so each case also checks that
  // FromString replaces everything.
  msg.FromString("old|old|old|stale<1>");
  msg.FromString(c.line);
  EXPECT_EQ(msg.Part1(), c.part1);
  EXPECT_EQ(msg.Part2(), c.part2);
  EXPECT_EQ(msg.Part3(), c.part3);
  EXPECT_EQ(msg.Parameters(), c.params);
}

// Trace of FurtherBarsStayInTheParameters: the list is "a<x>|b", which has no ">,", so the last
// value runs from after '<' to before the final byte, giving "x>|". In
// KeysKeepBlanksAndALaterKeyWins, " k " is set twice and keeps 2.
const LineCase kLineCases[] = {
    {"TwoParameters", "1|2|3|Summa<10.00>,Check<15>", "1", "2", "3",
     {{"Check", "15"}, {"Summa", "10.00"}}},
    {"LastEntryWithoutClosingLosesItsLastCharacter", "1|2|3|Summa<10", "1", "2", "3",
     {{"Summa", "1"}}},
    {"EmptyPartIsSkipped", "1||2|3|a<x>", "1", "2", "3", {{"a", "x"}}},
    {"FurtherBarsStayInTheParameters", "1|2|3|a<x>|b", "1", "2", "3", {{"a", "x>|"}}},
    {"BarsInFrontAreSkipped", "||1|2|3|k<v>", "1", "2", "3", {{"k", "v"}}},
    {"TrailingTextWithoutLessThanIsIgnored", "1|2|3|a<x>,tail", "1", "2", "3", {{"a", "x"}}},
    {"ValueHoldingGreaterThanCommaEndsThere", "1|2|3|a<x>,y>,b<z>", "1", "2", "3",
     {{"a", "x"}, {"y>,b", "z"}}},
    {"KeysKeepBlanksAndALaterKeyWins", "1|2|3| k <1>, k <2>,k<3>", "1", "2", "3",
     {{" k ", "2"}, {"k", "3"}}},
    {"EmptyKeyAndValue", "1|2|3|<>", "1", "2", "3", {{"", ""}}},
    {"LessThanAtTheVeryEnd", "1|2|3|k<", "1", "2", "3", {{"k", ""}}},
    {"FewerThanThreeParts", "1|2", "1", "2", "", {}},
    {"ThirdPartEndsTheLine", "1|2|3", "1", "2", "3", {}},
    {"NothingAfterTheThirdBar", "1|2|3|", "1", "2", "3", {}},
    {"NoParametersInTheList", "1|2|3|just text", "1", "2", "3", {}},
    {"EmptyLine", "", "", "", "", {}},
    {"NulEndsTheLine", std::string("1|2|3|a<1>") + '\0' + ",b<2>", "1", "2", "3", {{"a", "1"}}},
};

// Each case is named by its `name`, so a failure names the line scenario.
INSTANTIATE_TEST_SUITE_P(All, FromString, ::testing::ValuesIn(kLineCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Msg, ToStringWritesWhatFromStringReads) {
  Msg msg;
  msg.FromString("a|b|c|n<m>,k<v>");
  // The parameters come back in key order (k before n), not in the order they were read.
  EXPECT_STREQ(msg.ToString(), "a|b|c|k<v>,n<m>");
  EXPECT_STREQ(msg.ParamsToString(), "k<v>,n<m>");
  Msg again;
  again.FromString(msg.ToString());
  EXPECT_EQ(again.Parameters(), msg.Parameters());

  // Without parameters ToString writes no trailing bar, and ParamsToString gives an empty string.
  msg.FromString("a|b|c");
  EXPECT_STREQ(msg.ToString(), "a|b|c");
  EXPECT_STREQ(msg.ParamsToString(), "");
}

TEST(ProtocolLog, OneBlockPerLine) {
  const std::string log =
      "10:00|POS1|SALE|Summa<10.00>,Check<15>\r\n"
      "\r\n"
      "\n"
      "10:01|POS1|EMPTY\n"
      "10:02|POS1|LAST|k<v>";  // no line break at the end
  // Blank lines, CR LF or LF, give no block. A line with no parameters gives an entry with no
  // children, and the last line, which has no line break, still gives a block; its elements follow
  // key order.
  EXPECT_EQ(ProtocolLog::ToJournal(log),
            "<Journal>\r\n  <JournalEntry>\r\n"
            "    <Check>15</Check>\r\n"
            "    <Summa>10.00</Summa>\r\n"
            "  </JournalEntry>\r\n</Journal>\r\n"
            "<Journal>\r\n  <JournalEntry>\r\n  </JournalEntry>\r\n</Journal>\r\n"
            "<Journal>\r\n  <JournalEntry>\r\n    <k>v</k>\r\n  </JournalEntry>\r\n</Journal>\r\n");
}

TEST(ProtocolLog, LongLinesAreReadInPiecesAndLoneCrIsText) {
  const std::string piece(ProtocolLog::kMaxLine, 'x');
  // Reads of at most 9999 characters: "1|2|3|a<" and 9991 x; 9999 x; 8 x
  // and ">"; then a line of exactly 9999 x, whose LF is read alone and
  // gives nothing; then a line holding a lone CR.
  const std::string log =
      "1|2|3|a<" + piece + piece + ">\n" + piece + "\n" + "1|2|3|c<\r>\n";
  // The block that a read without three parts, or without parameters, gives: an entry with no
  // children.
  const std::string empty = "<Journal>\r\n  <JournalEntry>\r\n  </JournalEntry>\r\n</Journal>\r\n";
  EXPECT_EQ(ProtocolLog::ToJournal(log),
            "<Journal>\r\n  <JournalEntry>\r\n    <a>" + std::string(9990, 'x') +
                "</a>\r\n  </JournalEntry>\r\n</Journal>\r\n" + empty + empty + empty +
                "<Journal>\r\n  <JournalEntry>\r\n    <c>\r</c>\r\n  </JournalEntry>\r\n"
                "</Journal>\r\n");
}

TEST(ProtocolLog, ImportedLogParsesAsTransactions) {
  ParserProbe parser;
  // Transactions come out only for blocks that load. The "no parameters" line has fewer than three
  // parts and gives an empty entry, which ProcessNode still reports as an empty map.
  parser.Feed(ProtocolLog::ToJournal(
      "1|2|3|Summa<10.00>,Check<15>\n"
      "1|2|3|Bad key<1>\n"        // not an element name: the block is skipped
      "1|2|3|Text<a&b>\n"          // unescaped '&': skipped too
      "1|2|3|Shift<2>\n"
      "no parameters\n"));
  EXPECT_EQ(parser.seen, (std::vector<FieldMap>{
                             {{"Check", "15"}, {"Summa", "10.00"}}, {{"Shift", "2"}}, {}}));
}

}  // namespace
