// The block splitter, field collection, renaming and Split.
#include "viewer/CPOSItouchParser.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/CollectingFilter.h"
#include "viewer/ParserProbe.h"

namespace {

using Maps = std::vector<FieldMap>;

// The block has CR LF and indentation between its children, and kSaleFields holds only the two
// child names with their text, so that white space gives no field.
const std::string kSale =
    "<TransactionBlock>\r\n  <FunctionNumber>48</FunctionNumber>\r\n  <Summa>10.00</Summa>\r\n"
    "</TransactionBlock>";
const FieldMap kSaleFields = {{"FunctionNumber", "48"}, {"Summa", "10.00"}};

// One scenario for the splitter: `calls` go to Parse in order, and `expected` lists the
// transactions in the order OnTransaction reports them.
struct SplitterCase {
  const char* name;
  std::vector<std::string> calls;  // handed to Parse one after the other
  Maps expected;
};

void PrintTo(const SplitterCase& c, std::ostream* os) { *os << c.name; }

class Splitter : public ::testing::TestWithParam<SplitterCase> {};

// Each case gives its transactions fed as listed, whole, and one byte per
// call: the splitter's state carries over between calls.
TEST_P(Splitter, SameTransactionsHoweverTheBytesArrive) {
  const SplitterCase& c = GetParam();
  std::string whole;
  ParserProbe asListed;
  for (const std::string& call : c.calls) {
    asListed.Feed(call);
    whole += call;
  }
  EXPECT_EQ(asListed.seen, c.expected);

  ParserProbe inOne;
  inOne.Feed(whole);
  EXPECT_EQ(inOne.seen, c.expected);

  ParserProbe byteByByte;
  // Feeding one byte per call splits every tag across calls, so a partial match in each of the
  // four matchers has to carry over from one call to the next.
  for (const char b : whole) byteByByte.Feed(std::string_view(&b, 1));
  EXPECT_EQ(byteByByte.seen, c.expected);
}

// Traces: in NestedOpeningTagStartsTheBlockAgain the second opening tag drops the collected
// "<A>1</A>", so only B is reported. In ClosingTagDecidesEvenInsideAValue, "</Journal>" ends the
// block as "<TransactionBlock><A></Journal>", which does not load; the later closing tag then has
// no open block. In SecondLessThanIsNotRetriedAsATagStart, "<<" is not a tag start because the
// second '<' is not tried again as one. In "<Journal<", 'J' has already reset the block matcher,
// so that '<' starts "<TransactionBlock>". In NulEndsWhatTheDocumentSees, the document sees only
// the text before the NUL, which is unclosed and does not load.
const SplitterCase kSplitterCases[] = {
    {"BlockAmongLogText", {"12:00 start\r\n" + kSale + "\r\n12:01 <end>\r\n"}, {kSaleFields}},
    {"TwoBlocksInInputOrder",
     {kSale + "<TransactionBlock><FunctionNumber>52</FunctionNumber></TransactionBlock>"},
     {kSaleFields, {{"FunctionNumber", "52"}}}},
    {"JournalBlockGivesItsFirstEntry",
     {"<Journal>\r\n  <JournalEntry>\r\n    <Check>15</Check>\r\n    <Summa>10.00</Summa>\r\n"
      "  </JournalEntry>\r\n  <JournalEntry><X>1</X></JournalEntry>\r\n</Journal>\r\n"},
     {{{"Check", "15"}, {"Summa", "10.00"}}}},
    {"LaterChildOfTheSameNameWins",
     {"<TransactionBlock><Summa>1</Summa><Summa>2</Summa></TransactionBlock>"},
     {{{"Summa", "2"}}}},
    {"EmptyBlockGivesAnEmptyMap", {"<TransactionBlock></TransactionBlock>"}, {{}}},
    {"TransactionBlockInsideAnUnfinishedJournal",
     {"<Journal><JournalEntry><A>1</A><TransactionBlock><B>2</B></TransactionBlock>"},
     {{{"B", "2"}}}},
    {"NestedOpeningTagStartsTheBlockAgain",
     {"<TransactionBlock><A>1</A><TransactionBlock><B>2</B></TransactionBlock>"},
     {{{"B", "2"}}}},
    {"ClosingTagsBeforeAnyOpeningDoNothing", {"</TransactionBlock></Journal><A>1</A>"}, {}},
    {"BlockClosedByTheOtherKindGivesNothing",
     {"<TransactionBlock><A>1</A></Journal>",
      "<Journal><JournalEntry><A>1</A></JournalEntry></TransactionBlock>", kSale},
     {kSaleFields}},
    {"ClosingTagDecidesEvenInsideAValue",
     {"<TransactionBlock><A></Journal></A></TransactionBlock>"}, {}},
    {"SecondLessThanIsNotRetriedAsATagStart",
     {"<<TransactionBlock><A>1</A></TransactionBlock>", "<Journal<TransactionBlock><B>2</B>"
      "</TransactionBlock>"},
     {{{"B", "2"}}}},
    {"MalformedBlockIsSkippedAndTheNextOneRead",
     {"<TransactionBlock><A>1</B></TransactionBlock>", kSale}, {kSaleFields}},
    {"MalformedBlockAfterAGoodOneReportsNothing",
     {kSale, "<TransactionBlock><A>&bad;</A></TransactionBlock>"}, {kSaleFields}},
    {"TagsSplitAcrossCalls",
     {"<Transac", "tionBlock><A>1</A></Transaction", "Block><Jour", "nal><JournalEntry><B>2</B>",
      "</JournalEntry></Jo", "urnal>"},
     {{{"A", "1"}}, {{"B", "2"}}}},
    {"NulEndsWhatTheDocumentSees",
     {std::string("<TransactionBlock><A>1</A>") + '\0' + "</TransactionBlock>", kSale},
     {kSaleFields}},
};

// Each case is named by its `name`, so a failure names the scenario.
INSTANTIATE_TEST_SUITE_P(All, Splitter, ::testing::ValuesIn(kSplitterCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CPOSItouchParser, BlockOfTheRunningTotalsFeed) {
  CollectingFilter filter;
  filter.Init();
  filter.Feed(28, "0123.45$");
  ASSERT_EQ(filter.outputs().size(), 1u);
  ParserProbe parser;
  // The filter's single output text is given to the parser whole. The expected map keeps the total
  // as text, leading zero included.
  parser.Feed(filter.outputs()[0].text);
  EXPECT_EQ(parser.seen, (Maps{{{"FunctionNumber", "1"}, {"total", "0123.45"}}}));
}

// First feed: "x" is skipped, the closing tag finds no open block, and the opening tag leaves a
// block open with <A>1</A>. Second feed: "x</TransactionBlock>" closes that block as
// "<TransactionBlock><A>1</A>x</TransactionBlock>". The root's text "x" comes back under an empty
// name next to A, and the new opening tag leaves another block open.
TEST(CPOSItouchParser, OpenBlockAtTheEndIsContinuedByTheNextRun) {
  const std::string source = "x</TransactionBlock><TransactionBlock><A>1</A>";
  ParserProbe parser;
  parser.Feed(source);
  EXPECT_TRUE(parser.seen.empty());
  parser.Feed(source);
  EXPECT_EQ(parser.seen, (Maps{{{"", "x"}, {"A", "1"}}}));
}

TEST(CPOSItouchParser, Dos2WinConvertsValuesNotNames) {
  // "Прив" in code page 866, as a name and as a value.
  const std::string oem = "\x8F\xE0\xA8\xA2";
  const std::string block =
      "<TransactionBlock><" + oem + ">" + oem + "</" + oem + "></TransactionBlock>";
  ParserProbe parser;
  parser.Feed(block);
  // The same block is fed with the conversion off and then on. Only the second map's value
  // changes; the element name stays in its OEM bytes.
  parser.SetDos2Win(true);
  parser.Feed(block);
  EXPECT_EQ(parser.seen, (Maps{{{oem, oem}}, {{oem, "\xCF\xF0\xE8\xE2"}}}));
}

TEST(CPOSItouchParser, HugeBlockEndsCleanlyAndTheNextIsRead) {
  // The document's limit on a text node is 10,000,000 bytes of UTF-8, here
  // 5,000,000 Cyrillic letters: a block with a longer one is dropped,
  // well-formed as it is, and the next block is read.
  for (const size_t letters : {size_t{5000000}, size_t{5000001}}) {
    const std::string value(letters, '\xC0');
    ParserProbe parser;
    parser.Feed("<TransactionBlock><A>" + value + "</A></TransactionBlock>" + kSale);
    if (letters == 5000000) {
      ASSERT_EQ(parser.seen.size(), 2u);
      // EXPECT_TRUE on the comparison keeps a failure from printing the 5,000,000-byte value.
      EXPECT_TRUE(parser.seen[0].at("A") == value);
    } else {
      ASSERT_EQ(parser.seen.size(), 1u);
    }
    // With either size, the block after it is still read, so a block that is dropped does not stop
    // the splitter.
    EXPECT_EQ(parser.seen.back(), kSaleFields) << letters;
  }
}

// A block of `count` fields with distinct names, F<first>, F<first + 1>...
std::string DistinctNamesBlock(size_t first, size_t count) {
  std::string block = "<TransactionBlock>";
  for (size_t i = first; i < first + count; ++i) {
    // For first = 1000000 the names are "F1000000", "F1000001"...: eight bytes each while the
    // numbers keep seven digits.
    const std::string name = "F" + std::to_string(i);
    block += "<" + name + ">1</" + name + ">";
  }
  return block + "</TransactionBlock>";
}

TEST(CPOSItouchParser, BlockWhoseNamesPassTheBoundIsDropped) {
  // 4,000 distinct names of 8 characters load; 20,000 (180 KB) make
  // a block that does not load, and the next block is read.
  ParserProbe parser;
  // All three blocks arrive in one Parse call. The middle block is dropped, and the blocks on each
  // side of it are reported.
  parser.Feed(DistinctNamesBlock(1000000, 4000) + DistinctNamesBlock(2000000, 20000) + kSale);
  ASSERT_EQ(parser.seen.size(), 2u);
  EXPECT_EQ(parser.seen[0].size(), 4000u);
  // Every name has the same length, so the byte order of the map's keys matches the order of the
  // numbers, and the first key is the lowest.
  EXPECT_EQ(parser.seen[0].begin()->first, "F1000000");
  EXPECT_EQ(parser.seen[1], kSaleFields);
  // The room is each block's own: blocks of new names load one after the
  // other.
  for (size_t first = 3000000; first < 3000000 + 5 * 4000; first += 4000) {
    // Five blocks of 4,000 new names each make 20,000 names in all, the count of the dropped
    // block, and every one still loads.
    parser.Feed(DistinctNamesBlock(first, 4000));
    ASSERT_EQ(parser.seen.back().size(), 4000u) << first;
    EXPECT_EQ(parser.seen.back().rbegin()->first, "F" + std::to_string(first + 3999));
  }
}

// LoadXml returns -1 for well-formed text and 0 otherwise. ProcessNode("Missing") selects nothing
// and reports nothing, and the expected list shows that ProcessNode after the failed load reports
// nothing either.
TEST(CPOSItouchParser, LoadXmlAndProcessNodeDirectly) {
  ParserProbe parser;
  EXPECT_EQ(parser.LoadXml("<T><A>1</A></T>"), -1);
  parser.ProcessNode("T");
  parser.ProcessNode("Missing");
  EXPECT_EQ(parser.LoadXml("<T>"), 0);
  parser.ProcessNode("T");
  EXPECT_EQ(parser.seen, (Maps{{{"A", "1"}}}));
}

// Trace of the first case: the pieces between runs of ',' are " 12 ", "13" and " ". Trimming gives
// "12", "13" and "", and the leading and trailing commas add nothing.
TEST(CPOSItouchParser, Split) {
  const struct {
    std::string text;
    const char* delimiters;
    std::deque<std::string> tokens;
  } cases[] = {
      {",, 12 ,,13, ,", ",", {"12", "13", ""}},
      {"12, ,13", ",", {"12", "", "13"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {" \t12\r\n ", ",", {"12"}},
      {"Total = Summa", "=", {"Total", "Summa"}},
      {"=x", "=", {"x"}},
      {"a=b=c", "=", {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    // The "stale" token shows that Split empties `tokens` before it appends.
    std::deque<std::string> tokens = {"stale"};
    CPOSItouchParser::Split(c.text, c.delimiters, tokens);
    EXPECT_EQ(tokens, c.tokens) << "'" << c.text << "'";
  }
}

// In the first case the rules run in the key order of the old name: a=b moves the value to b, then
// b=c moves it to c. Per the expected maps, "x=x" removes x, and a rule whose new name exists
// replaces that value (Summa 9 becomes 5).
TEST(CPOSItouchParser, ApplyTransform) {
  const struct {
    const char* config;
    FieldMap in;
    FieldMap out;
  } cases[] = {
      {"[TRANSFORM]\na=b\nb=c", {{"a", "1"}}, {{"c", "1"}}},
      // Rules run in key order of the old name: a=c has run when b=a moves
      // the value to a.
      {"[TRANSFORM]\nb=a\na=c", {{"b", "1"}}, {{"a", "1"}}},
      {"[TRANSFORM]\nx=x", {{"x", "1"}, {"y", "2"}}, {{"y", "2"}}},
      {"[TRANSFORM]\nTotal = Summa", {{"Total", "5"}, {"Summa", "9"}}, {{"Summa", "5"}}},
      {"[TRANSFORM]\nmissing=m", {{"a", "1"}}, {{"a", "1"}}},
  };
  for (const auto& c : cases) {
    ParserProbe parser;
    parser.LoadViewConfig(c.config);
    FieldMap fields = c.in;
    parser.ApplyTransform(fields);
    EXPECT_EQ(fields, c.out) << c.config;
  }
}

TEST(CPOSItouchParser, KeysAreInUnsignedByteOrder) {
  ParserProbe parser;
  // The keys are written in an order different from the one expected, so the test relies on the
  // map's ordering and not on input order.
  parser.Feed("<TransactionBlock><\xC0>1</\xC0><b>2</b><a>3</a><ab>4</ab></TransactionBlock>");
  ASSERT_EQ(parser.seen.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [name, value] : parser.seen[0]) keys.push_back(name);
  // "\xC0" sorts after "b" even where char is signed, because ByteOrder compares bytes as
  // unsigned; "a" sorts before "ab" because a proper prefix comes first.
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b", "\xC0"}));
}

}  // namespace
