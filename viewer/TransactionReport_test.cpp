// The parse run and the rendering: report bytes, text formats, event
// messages, database listings, the registry switch, and the whole chain
// from a fiscal register stream or a protocol log to the report.
#include "viewer/TransactionReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/CollectingFilter.h"
#include "platform/text/AnsiText.h"
#include "platform/registry/CRegistryKey.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TempRegistryDir.h"
#include "testsupport/AllocationWatch.h"
#include "viewer/FixedReportTime.h"
#include "viewer/ProtocolLog.h"

namespace {


// One sale transaction with function number 48 and Summa 10.00, with no line break after the
// closing tag, so tests can put text before it or join several copies.
const std::string kSale =
    "<TransactionBlock>\r\n  <FunctionNumber>48</FunctionNumber>\r\n  <Summa>10.00</Summa>\r\n"
    "</TransactionBlock>";

// Expected report text is compared byte for byte, so UTF-8 literals are first converted to the
// ANSI code page through the platform helper.
std::string Ansi(std::u8string_view utf8) {
  return platform::Utf8ToAnsi(
      std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

// Fields are written in the order given, each element on its own CR LF line; values go in
// unescaped, so a value meant to hold '<' is passed already written as &lt;.
std::string Block(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string block = "<TransactionBlock>\r\n";
  for (const auto& [name, value] : fields) block += "  <" + name + ">" + value + "</" + name + ">\r\n";
  return block + "</TransactionBlock>\r\n";
}

// registry_ is declared before report_, so it is constructed first and destroyed last, around
// every use of the report.
class ReportTest : public ::testing::Test {
 protected:
  // A fixed clock makes the opening banner the constant kFixedBanner, so whole reports can be
  // compared.
  ReportTest() {
    report_.SetClock(FixedReportTime);
  }

  // The whole report of one run over fresh output.
  std::string Run(const std::string& source, const std::string& config) {
    // A fresh EditText each time, so the expected text always starts at the opening banner.
    EditText output;
    report_.RunParse(source, config, output);
    return output.Text();
  }

  // The switch, where the program's users set it.
  void SetDos2Win(HKEY root, const char* value) {
    HKEY key = nullptr;
    // The key path and value name match TransactionReport's constants; RunParse reads the value
    // again at its next run.
    ASSERT_EQ(RegCreateKeyExA(root, "SOFTWARE\\Velmar\\BREVANT\\POS", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The length leaves out the terminating NUL, so the empty string writes a value of zero bytes.
    RegSetValueExA(key, "Dos2Win", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value)));
    RegCloseKey(key);
  }

  testsupport::TempRegistryDir registry_;
  TransactionReport report_;
};

// Each case is width, alignment, case mode, value, expected text. Left alignment cuts or pads to
// the width, centring puts the odd space on the left ("  ab " for width 5), right and centre never
// cut, a negative width leaves the value alone, and a huge right-aligned width gives 1023
// characters in all.
TEST(TextFormat, PadsCutsAndCases) {
  const struct {
    TextFormat format;
    std::string value;
    std::string text;
  } cases[] = {
      {{3, ALIGN_LEFT, CASE_NONE}, "12345", "123"},
      {{3, ALIGN_LEFT, CASE_NONE}, "1", "1  "},
      {{0, ALIGN_LEFT, CASE_NONE}, "ab", ""},
      {{5, ALIGN_CENTER, CASE_NONE}, "ab", "  ab "},
      {{6, ALIGN_CENTER, CASE_NONE}, "ab", "  ab  "},
      {{2, ALIGN_CENTER, CASE_NONE}, "abc", "abc"},
      {{5, ALIGN_RIGHT, CASE_NONE}, "12", "   12"},
      {{5, ALIGN_RIGHT, CASE_NONE}, "123456", "123456"},
      {{8, ALIGN_NONE, CASE_NONE}, "ab", "ab"},
      {{-5, ALIGN_LEFT, CASE_NONE}, "ab", "ab"},
      {{-5, ALIGN_RIGHT, CASE_NONE}, "ab", "ab"},
      {{-5, ALIGN_CENTER, CASE_NONE}, "ab", "ab"},
      {{999999999, ALIGN_RIGHT, CASE_NONE}, "ab", std::string(1021, ' ') + "ab"},
      {{999999999, ALIGN_LEFT, CASE_NONE}, std::string(2000, 'z'), std::string(2000, 'z')},
      {{4, ALIGN_LEFT, CASE_UPPER}, "ab\xE0\xB8", "AB\xC0\xA8"},  // а, ё
      {{0, ALIGN_NONE, CASE_LOWER}, "AB\xC0\xA8", "ab\xE0\xB8"},
  };
  for (const auto& c : cases) {
    // The failure message shows only the first 10 characters of the value, so the 2000-character
    // case stays readable.
    EXPECT_EQ(c.format.Apply(c.value), c.text)
        << c.format.width << " " << c.format.align << " " << c.value.substr(0, 10);
  }
}

// The text before the block is not a transaction. Summa=8,right pads "10.00" to "   10.00", so the
// title is "Sale" plus four spaces plus the amount.
TEST_F(ReportTest, ReportBytesWithBlockInfoOffAndOn) {
  const std::string config = "[48]\nSale <Summa>\n[PARAM_TEXT_FORMAT]\nSumma=8,right\n";
  EXPECT_EQ(Run("log\r\n" + kSale + "\r\n", config),
            kFixedBanner + std::string("\r\nSale    10.00\r\n\r\n\r\n") + kDoneLine + "\r\n\r\n");

  report_.SetShowBlockInfo(true);
  // With block info on and 48 under [BODY], the fields are listed in key order under the body
  // action.
  EXPECT_EQ(Run(kSale, config + "[BODY]\n48\n"),
            kFixedBanner + std::string("\r\n[TITLES BLOCK]\r\nSale    10.00\r\n[DB]\r\n"
                                  "INSERT INTO POS_LOG_DETAIL\r\n"
                                  "     FunctionNumber : 48\r\n"
                                  "     Summa : 10.00\r\n\r\n\r\n") +
                kDoneLine + "\r\n\r\n");
}

// An empty pane only appends its message: no banner is written and no parse runs. In the "old"
// case, where the text ends without a line break, the expected text shows a break before each
// message and none after the last.
TEST_F(ReportTest, EmptyPanesAppendTheirMessagesAndParseNothing) {
  const struct {
    std::string source;
    std::string config;
    std::string before;
    std::string after;
  } cases[] = {
      {"", "", "", "Load xml log file!\r\nLoad view confg file!\r\n"},
      {"", "", "old", "old\r\nLoad xml log file!\r\nLoad view confg file!"},
      {kSale, "", "old\r\n", "old\r\nLoad view confg file!\r\n"},
      {"", "[48]\nx", "old\r\n", "old\r\nLoad xml log file!\r\n"},
  };
  for (const auto& c : cases) {
    EditText output(c.before);
    report_.RunParse(c.source, c.config, output);
    EXPECT_EQ(output.Text(), c.after);
    // No run started, so the transactions' text stays empty.
    EXPECT_EQ(report_.Output(), "");
  }
}

// The second run replaces the whole output text, and StartRun resets the counters and the
// transactions' text, so nothing builds up from the first run.
TEST_F(ReportTest, RunTwiceGivesTheSameReport) {
  EditText output;
  report_.RunParse(kSale, "[48]\nx", output);
  const std::string first = output.Text();
  report_.RunParse(kSale, "[48]\nx", output);
  EXPECT_EQ(output.Text(), first);
  // The configuration is read up to its first NUL.
  report_.RunParse(kSale, std::string("[48]\nx") + '\0' + "\n[48]\ny", output);
  EXPECT_EQ(output.Text(), first);
}

// The report's transactions text for `blocks` under `config`.
std::string Transactions(TransactionReport& report, const std::string& blocks,
                         const std::string& config, bool blockInfo) {
  report.SetShowBlockInfo(blockInfo);
  EditText output;
  report.RunParse(blocks, config, output);
  return report.Output();
}

// Fields are taken in key order, and each field fills its placeholders once. A value that produces
// "<B>" is filled only if B comes later. "<<A>b>" becomes "<xb>", which the later field xb fills,
// and the FunctionNumber placeholder that A's value makes is filled twice into "77".
TEST_F(ReportTest, TitleLinesFillPlaceholdersFieldByFieldInKeyOrder) {
  const struct {
    const char* line;
    std::vector<std::pair<std::string, std::string>> fields;
    const char* rendered;
  } cases[] = {
      {"<Missing> <Summa>", {{"Summa", "1"}}, "<Missing> 1"},
      {"<A>-<A>-<A", {{"A", "1"}}, "1-1-<A"},
      {"<A>", {{"A", "&lt;B&gt;"}, {"B", "2"}}, "2"},          // B comes after A
      {"<B>", {{"B", "&lt;A&gt;"}, {"A", "1"}}, "<A>"},        // A came before B
      {"<<A>b>", {{"A", "x"}, {"xb", "y"}}, "y"},
      {"<A><FunctionNumber>", {{"A", "&lt;FunctionNumber&gt;"}}, "77"},
  };
  for (const auto& c : cases) {
    auto fields = c.fields;
    // Each block gets function number 7, so the line of the "[7]" section renders it.
    fields.emplace_back("FunctionNumber", "7");
    EXPECT_EQ(Transactions(report_, Block(fields), std::string("[7]\n") + c.line, false),
              std::string(c.rendered) + "\r\n")
        << c.line;
  }
}

// Field a turns "<a>" into 3,000 bytes of "<b>". Each "<b>" filled adds 2,997 bytes, so
// FillPlaceholder stops short of kMaxTitleLine, and c and d then find no room left. The two checks
// show the line got close to the bound without passing it.
TEST_F(ReportTest, NestedPlaceholdersCannotBlowUpALine) {
  // Each value names the next field a thousand times: filled without end,
  // the line would hold 10^12 bytes.
  std::vector<std::pair<std::string, std::string>> fields = {{"FunctionNumber", "7"}};
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 4; ++i) {
    std::string value;
    for (int k = 0; k < 1000; ++k) value += std::string("&lt;") + names[i + 1] + "&gt;";
    fields.emplace_back(names[i], value);
  }
  fields.emplace_back("e", "x");
  const std::string out = Transactions(report_, Block(fields), "[7]\n<a>", false);
  // The 2 bytes are the title line's CR LF.
  EXPECT_LE(out.size(), TransactionReport::kMaxTitleLine + 2);
  EXPECT_GT(out.size(), TransactionReport::kMaxTitleLine / 2);
}

// The format (width 2, upper case) shapes only the title's copy of Name; the [DB] listing shows
// the value exactly as stored.
TEST_F(ReportTest, FormatsApplyToThePlaceholderCopyOnly) {
  const std::string block = Block({{"FunctionNumber", "7"}, {"Name", "\xE8\xE2\xE0\xED"}});
  EXPECT_EQ(Transactions(report_, block,
                         "[7]\n(<Name>)\n[BODY]\n7\n[PARAM_TEXT_FORMAT]\nName=2,left upper", true),
            "[TITLES BLOCK]\r\n(\xC8\xC2)\r\n[DB]\r\nINSERT INTO POS_LOG_DETAIL\r\n"
            "     FunctionNumber : 7\r\n     Name : \xE8\xE2\xE0\xED\r\n");
}

TEST_F(ReportTest, FallbackLineAndWarning) {
  const struct {
    std::string block;
    std::string config;
    std::string out;
  } cases[] = {
      {Block({{"FunctionNumber", "7"}, {"FunctionName", "Sale"}}), "[8]\nx",
       "[TITLES BLOCK]\r\nSale/7\r\n[DB]\r\nWARNING!!! Parameters are not saving in the "
       "database!\r\n"},
      {Block({{"FunctionNumber", "7"}}), "[BODY]\n7",
       "[TITLES BLOCK]\r\n/7\r\n[DB]\r\nINSERT INTO POS_LOG_DETAIL\r\n     FunctionName : \r\n"
       "     FunctionNumber : 7\r\n"},
      // No function number: the empty one, which a comment line can list.
      {Block({{"A", "1"}}), "[EPILOG]\n// none",
       "[TITLES BLOCK]\r\n/\r\n[DB]\r\nUPDATE POS_LOG_MASTER\r\n     A : 1\r\n"
       "     FunctionName : \r\n     FunctionNumber : \r\n"},
      // Renaming FunctionNumber: titles use it, the database look-up does not.
      {Block({{"FunctionNumber", "7"}}), "[TRANSFORM]\nFunctionNumber=Fn\n[7]\nt<FunctionNumber>\n[BODY]\n7",
       "[TITLES BLOCK]\r\nt7\r\n[DB]\r\nWARNING!!! Parameters are not saving in the database!\r\n"},
  };
  // The cases, in order: a number with no title section and no database action gives the fallback
  // line and the WARNING; looking fields up adds an empty FunctionName to the listing; a block
  // without a number gets both keys empty; and after [TRANSFORM] renames FunctionNumber, the
  // action look-up finds no number.
  for (const auto& c : cases) {
    EXPECT_EQ(Transactions(report_, c.block, c.config, true), c.out) << c.config;
  }
}

// Values 0, 5, " 5x", 6. The watch starts from 0, so the first 0 is no change, and " 5x" reads as
// 5, the same as before. Only 5 and 6 bring the default message.
TEST_F(ReportTest, WatchedFieldsWriteTheirMessageWhenTheValueChanges) {
  std::string blocks;
  for (const char* shift : {"0", "5", " 5x", "6"}) {
    blocks += Block({{"FunctionNumber", "1"}, {"Shift", shift}});
  }
  const std::string config = "[PROLOG_EVENT_PARAM]\nShift\n[1]\nt";
  const std::string expected = "t\r\nNEW TRANSACTION SET\r\nt\r\nt\r\nNEW TRANSACTION SET\r\nt\r\n";
  EXPECT_EQ(Transactions(report_, blocks, config, false), expected);
  // Every run starts from 0 again.
  EXPECT_EQ(Transactions(report_, blocks, config, false), expected);
  // A field the loaded text no longer lists starts from what the last run
  // left (6), so the first transaction's 0 is a change.
  EXPECT_EQ(Transactions(report_, blocks, "[1]\nt", false),
            "NEW TRANSACTION SET\r\nt\r\nNEW TRANSACTION SET\r\nt\r\nt\r\n"
            "NEW TRANSACTION SET\r\nt\r\n");
}

// The loop stops at the first watched field that changed. In the first block A goes from 0 to 1
// and B is not looked at; in the second A is unchanged and B changes.
TEST_F(ReportTest, OnlyTheFirstChangedWatchedFieldCounts) {
  const std::string blocks = Block({{"FunctionNumber", "1"}, {"A", "1"}, {"B", "1"}}) +
                             Block({{"FunctionNumber", "1"}, {"A", "1"}, {"B", "1"}});
  EXPECT_EQ(Transactions(report_, blocks, "[PROLOG_EVENT_PARAM]\nA,a\nB,b\n[1]\nt", false),
            "a\r\nt\r\nb\r\nt\r\n");
}

TEST_F(ReportTest, NewSetUnderPrologListsTheFieldsTwice) {
  // A transaction that starts a new set is listed under
  // "INSERT INTO POS_LOG_MASTER", then under its own action.
  const struct {
    const char* section;
    const char* label;
  } cases[] = {
      {"PROLOG", "INSERT INTO POS_LOG_MASTER"},
      {"BODY", "INSERT INTO POS_LOG_DETAIL"},
      {"EPILOG", "UPDATE POS_LOG_MASTER"},
  };
  // In the PROLOG case, the transaction's own action is also the prolog, so the same label comes
  // twice.
  for (const auto& c : cases) {
    EXPECT_EQ(Transactions(report_, Block({{"FunctionNumber", "1"}, {"Shift", "3"}}),
                           std::string("[PROLOG_EVENT_PARAM]\nShift\n[") + c.section + "]\n1\n[1]\nopen",
                           true),
              std::string("NEW TRANSACTION SET\r\n[TITLES BLOCK]\r\nopen\r\n[DB]\r\n"
                          "INSERT INTO POS_LOG_MASTER\r\n     FunctionNumber : 1\r\n     Shift : 3\r\n") +
                  c.label + "\r\n     FunctionNumber : 1\r\n     Shift : 3\r\n")
        << c.section;
  }
}

// With bound 86, the third message fits (58 + 21 = 79) but its title would make 87. With 58, the
// first two fill the bound exactly. With 30, the second message would make 50. With 0, nothing
// fits.
TEST_F(ReportTest, ReportStopsAtItsBoundAndSaysWhere) {
  // Each transaction adds 29 bytes: its message (21) and its title (8).
  std::string blocks;
  for (const char* shift : {"1", "2", "3"}) blocks += Block({{"FunctionNumber", "1"}, {"Shift", shift}});
  const std::string config = "[PROLOG_EVENT_PARAM]\nShift\n[1]\nline <Shift>";
  const std::string one = "NEW TRANSACTION SET\r\nline 1\r\n";
  const std::string two = "NEW TRANSACTION SET\r\nline 2\r\n";
  const std::string three = "NEW TRANSACTION SET\r\nline 3\r\n";
  const struct {
    size_t limit;
    std::string transactions;
  } cases[] = {
      {87, one + two + three},
      {86, one + two + "NEW TRANSACTION SET\r\n" +
               "----- Report cut at 86 bytes, in transaction 3 of 3 -----\r\n"},
      {58, one + two + "----- Report cut at 58 bytes, in transaction 3 of 3 -----\r\n"},
      {30, one + "----- Report cut at 30 bytes, in transaction 2 of 3 -----\r\n"},
      {0, "----- Report cut at 0 bytes, in transaction 1 of 3 -----\r\n"},
  };
  for (const auto& c : cases) {
    report_.SetReportLimit(c.limit);
    // The cut line closes the transactions' text, before the closing banner.
    EXPECT_EQ(Run(blocks, config), kFixedBanner + std::string("\r\n") + c.transactions + "\r\n\r\n" +
                                       kDoneLine + "\r\n\r\n")
        << c.limit;
    // The run went through every transaction: the watched field followed.
    EXPECT_EQ(report_.EventParams().at("Shift").lastValue, 3) << c.limit;
  }
}

// The header "[7, 8,7]" names 7 twice, so its lines repeat twice, and the later "[7]" adds C once.
// With bound 10, the two "A1" lines take 8 bytes and "B" would make 11.
TEST_F(ReportTest, AHeaderNamingANumberTwicePrintsEachLineTwiceUpToTheBound) {
  const std::string block = Block({{"FunctionNumber", "7"}, {"N", "1"}});
  const struct {
    size_t limit;
    std::string transactions;
  } cases[] = {
      {TransactionReport::kMaxReportBytes, "A1\r\nA1\r\nB\r\nB\r\nC\r\n"},
      {10, "A1\r\nA1\r\n----- Report cut at 10 bytes, in transaction 1 of 1 -----\r\n"},
  };
  for (const auto& c : cases) {
    report_.SetReportLimit(c.limit);
    EXPECT_EQ(Run(block, "[7, 8,7]\nA<N>\nB\n[7]\nC"),
              kFixedBanner + std::string("\r\n") + c.transactions + "\r\n\r\n" + kDoneLine +
                  "\r\n\r\n")
        << c.limit;
  }
}

// Each line has 170 six-byte placeholders, 1,020 characters, and fills to 1,020,000 bytes, under
// kMaxTitleLine. With its CR LF, 263 lines make 268,260,526 bytes, while a 264th would pass the
// 268,435,456-byte bound. The cut is in transaction 1, and the second block only goes through the
// count.
TEST_F(ReportTest, AReportOfGigabytesStopsAtTheRealBound) {
  // 300 title lines of 1,020,000 bytes each (170 placeholders filled with
  // 6,000 bytes) would make 306 MB from one transaction.
  std::string line;
  for (int i = 0; i < 170; ++i) line += "<Name>";
  std::string config = "[48]\n";
  for (int i = 0; i < 300; ++i) config += line + "\n";
  const std::string source = Block({{"FunctionNumber", "48"}, {"Name", std::string(6000, 'N')}}) +
                             Block({{"FunctionNumber", "48"}, {"Name", "short"}});
  EditText output;
  report_.RunParse(source, config, output);
  const std::string& report = output.Text();
  const std::string cut = "----- Report cut at 268435456 bytes, in transaction 1 of 2 -----\r\n";
  const std::string end = cut + "\r\n\r\n" + kDoneLine + "\r\n\r\n";
  // At most the bound, the opening banner with its line break, and the closing part.
  ASSERT_LE(report.size(), TransactionReport::kMaxReportBytes + std::strlen(kFixedBanner) + end.size() + 2);
  // std::min keeps substr valid if the report came out shorter than the expected ending.
  EXPECT_EQ(report.substr(report.size() - std::min(report.size(), end.size())), end);
  // Whole title lines only, up to the bound.
  EXPECT_EQ(report_.Output().size(), 263 * (line.size() / 6 * 6000 + 2) + cut.size());
}

TEST_F(ReportTest, RunningOutOfMemoryCutsTheReportAndTheRunEnds) {
  // A transaction whose Summa is "starve" runs out of memory; after the one
  // whose Summa is "last", every allocation of `refuseFrom` bytes or more
  // fails.
  class Starving : public TransactionReport {
   public:
    explicit Starving(size_t refuseFrom) : refuseFrom_(refuseFrom) { SetClock(FixedReportTime); }
    // The throw runs before the base class counts the transaction, so the starving block is not
    // counted. RunParse's catch ends the parse, so the last kSale is never reached and one
    // transaction is reported.
    void OnTransaction(FieldMap& fields) override {
      if (fields["Summa"] == "starve") throw std::bad_alloc();
      TransactionReport::OnTransaction(fields);
      // The watch starts only after the last transaction is rendered, so only EndRun's allocations
      // meet it.
      if (fields["Summa"] == "last") watch.emplace(refuseFrom_);
    }
    std::optional<testsupport::AllocationWatch> watch;

   private:
    size_t refuseFrom_;
  };
  const auto outOfMemory = [](const char* transactions) {
    return std::string("----- Report cut: out of memory; ") + transactions +
           " transaction(s) read -----\r\n";
  };
  // The 100,000-byte Summa makes a title of about 100 KB, more than the 64 KiB the second case
  // lets through.
  const std::string wide = Block({{"FunctionNumber", "48"}, {"Summa", std::string(100000, 'x')}});
  const std::string last = Block({{"FunctionNumber", "48"}, {"Summa", "last"}});
  const struct {
    std::string source;
    size_t refuseFrom;
    std::string transactions;
  } cases[] = {
      {kSale + Block({{"FunctionNumber", "48"}, {"Summa", "starve"}}) + kSale, SIZE_MAX,
       "Sale 10.00\r\n" + outOfMemory("1")},
      // The text (100 KB) does not fit into the output: the cut line
      // stands in its place.
      {wide + last, 64 << 10, outOfMemory("2")},
      // Not even the cut line fits: the closing banner alone.
      {wide + last, 1, ""},
      // The cut line is made but no room for it: the closing banner alone.
      {wide + last, 128, ""},
  };
  for (const auto& c : cases) {
    Starving report(c.refuseFrom);
    EditText output;
    report.RunParse(c.source, "[48]\nSale <Summa>", output);
    // The watch ends before the checks, so the test's own allocations are not refused.
    report.watch.reset();
    EXPECT_EQ(output.Text(), kFixedBanner + std::string("\r\n") + c.transactions + "\r\n\r\n" +
                                 kDoneLine + "\r\n\r\n")
        << c.refuseFrom;
    // In every case the output holds exactly the transactions' text EndRun kept, cut line
    // included.
    EXPECT_EQ(report.Output(), c.transactions) << c.refuseFrom;
  }
}

// A configuration that memory cannot hold parses nothing: the run does
// not go on with the tables of the run before.
TEST_F(ReportTest, AConfigurationThatDoesNotFitParsesNothing) {
  // The first run loads tables that parse the sale; the failed load below must not let them render
  // it again.
  EXPECT_EQ(Run(kSale, "[48]\nSale <Summa>"),
            kFixedBanner + std::string("\r\nSale 10.00\r\n\r\n\r\n") + kDoneLine + "\r\n\r\n");
  // 1 MB of comment: its copy is refused.
  const std::string config = "[48]\nOther <Summa>\n//" + std::string(1 << 20, 'c');
  EditText output;
  {
    // Refusing from 512 KiB fails the 1 MB copy StartRun makes of the configuration, so the run is
    // marked out of memory and Parse is skipped, with 0 transactions read.
    testsupport::AllocationWatch watch(512 << 10);
    report_.RunParse(kSale, config, output);
  }
  EXPECT_EQ(output.Text(), kFixedBanner + std::string("\r\n----- Report cut: out of memory; 0 transaction(s) read -----"
                                                      "\r\n\r\n\r\n") +
                               kDoneLine + "\r\n\r\n");
}

// Memory that runs out before the opening banner ends the run there: no
// exception leaves it, at any size of allocation refused.
TEST_F(ReportTest, MemoryThatRunsOutBeforeTheBannerEndsTheRun) {
  // Small thresholds make allocations fail inside StartRun, before or while the banner goes in;
  // RunParse catches them.
  for (const size_t refuseFrom : {size_t{1}, size_t{16}, size_t{32}, size_t{64}}) {
    EditText output("earlier");
    bool thrown = false;
    {
      testsupport::AllocationWatch watch(refuseFrom);
      try {
        report_.RunParse(kSale, "[48]\nSale <Summa>", output);
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
    }
    EXPECT_FALSE(thrown) << refuseFrom;
    // No opening banner without its closing one.
    const std::string& text = output.Text();
    // Either both banners are there or neither is.
    EXPECT_EQ(text.find(kFixedBanner) == std::string::npos, text.find(kDoneLine) == std::string::npos)
        << refuseFrom << ": " << text;
  }
}

// Only the exact value "1" turns conversion on; a trailing space, other words, an empty value and
// "0" all leave the bytes as stored.
TEST_F(ReportTest, Dos2WinIsReadFromTheRegistryAtEveryRun) {
  // The decoder's OEM command name "Прив", as stored.
  const std::string block = Block({{"FunctionNumber", "1"}, {"Name", "\x8F\xE0\xA8\xA2"}});
  const std::string config = "[1]\n<Name>";
  const std::string converted = "\xCF\xF0\xE8\xE2\r\n";
  const std::string asStored = "\x8F\xE0\xA8\xA2\r\n";
  // With no value yet, the default "0" applies.
  EXPECT_EQ(Transactions(report_, block, config, false), asStored);  // no value: "0"
  const struct {
    HKEY root;
    const char* value;
    const std::string& out;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, "1", converted},
      {HKEY_LOCAL_MACHINE, "1 ", asStored},
      {HKEY_LOCAL_MACHINE, "yes", asStored},
      {HKEY_LOCAL_MACHINE, "", asStored},
      {HKEY_LOCAL_MACHINE, "0", asStored},
  };
  for (const auto& c : cases) {
    SetDos2Win(c.root, c.value);
    // Each Transactions call is a new run, so the value just written is read again.
    EXPECT_EQ(Transactions(report_, block, config, false), c.out) << "'" << c.value << "'";
  }
}

TEST(Dos2Win, UserKeyWhenTheMachineHasNone) {
  testsupport::TempRegistryDir registry;
  // With the machine hive read-only, the key written next goes to the user's hive, where
  // ReadDos2Win must find it.
  platform::SetHiveReadOnly(HKEY_LOCAL_MACHINE, true);
  {
    CRegistryKey key("SOFTWARE\\Velmar\\BREVANT\\POS", true);
    ASSERT_TRUE(key.WriteString("Dos2Win", "1"));
  }
  EXPECT_TRUE(TransactionReport::ReadDos2Win());
}

// With both hives' locks held and no key yet, making it is tried in each
// hive: the waits share one bound, and the setting is off.
TEST(Dos2Win, BothLocksHeldGiveUpWithinSeconds) {
  testsupport::TempRegistryDir registry;
  // Each holder keeps one hive's lock file locked for the whole test.
  testsupport::LockHolder machine(registry.path() / "HKEY_LOCAL_MACHINE.reg.lock");
  testsupport::LockHolder user(registry.path() / "HKEY_CURRENT_USER.reg.lock");
  ASSERT_TRUE(machine.held()) << machine.error();
  ASSERT_TRUE(user.held()) << user.error();
  // Stderr is captured so messages about the waits do not reach the test output.
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(TransactionReport::ReadDos2Win());
  const auto took = std::chrono::steady_clock::now() - start;
  testing::internal::GetCapturedStderr();
  // Both hives are tried, but the waits share one bound, so the whole call stays well under the
  // time two separate waits would allow.
  EXPECT_LT(took, std::chrono::seconds(9));
  // Both locks were still held by the test and are released without error.
  EXPECT_EQ(machine.Release(), 0);
  EXPECT_EQ(user.Release(), 0);
}

// A receipt as the fiscal register sends it (model 36): open, two items,
// subtotal, close, with register replies and a broken frame between.
#define STX "\x02"
// Frames run from STX to ETX, fields end in FS, and two characters follow each frame. The frame
// "noise" has no ETX and is the broken one.
#define ETX "\x03"
#define FS "\x1C"
const std::string kReceiptStream =
    "\x15"
    STX "PONE1" "20" "2" FS "1" FS "Petrova" FS "27" FS ETX "A1"
    "\x06"
    STX "PONE2" "30" "Tea" FS "T7" FS "3.000" FS "4.20" FS "1" FS "1" FS ETX "B2"
    "\x06"
    STX "PONE3" "30" "Sugar" FS "S1" FS "1" FS "2.35" FS "1" FS "2" FS ETX "C3"
    STX "noise"
    STX "PONE4" "34" "00" "14.95" FS ETX "D4"
    "\x06\x06"
    STX "PONE5" "22" "Spasibo" FS ETX "E5"
    "\x06";

TEST_F(ReportTest, FiscalStreamDecodedByTheEngineEndToEnd) {
  // The source pane as the designer shows the decoded stream: one block
  // per output, each on its own line.
  CollectingFilter filter;
  // Init comes before Feed; 36 is the register model.
  filter.Init();
  filter.Feed(36, kReceiptStream);
  std::string source;
  for (const CollectingFilter::Output& out : filter.outputs()) source += out.text + "\r\n";
  // The expected report assumes five decoded blocks, so a different count stops the test here.
  ASSERT_EQ(filter.outputs().size(), 5u);

  // CR LF line ends and a // comment line, as in a real file; [TRANSFORM] renames CommandHumanName
  // to Command before the listing.
  const std::string config =
      "// The fiscal register's receipts\r\n"
      "[PROLOG_EVENT_PARAM]\r\n"
      "DocumentNumber, New receipt\r\n"
      "[TRANSFORM]\r\n"
      "CommandHumanName = Command\r\n"
      "[PARAM_TEXT_FORMAT]\r\n"
      "ProductName=10,left upper\r\n"
      "Cost=8,right\r\n"
      "LastSumm=8,right\r\n"
      "[32]\r\n"
      "Receipt <DocumentNumber> opened by <OperatorName>\r\n"
      "[48]\r\n"
      "<ProductName> x<Count> <Cost> =<LastSumm>\r\n"
      "[34]\r\n"
      "Total: <Summa><TotalSumm>\r\n"
      "[PROLOG]\r\n32\r\n[BODY]\r\n48\r\n[EPILOG]\r\n34\r\n";
  report_.SetShowBlockInfo(true);

  // The opening receipt's fields in key order, the renamed Command among them.
  const std::string open =
      "     CheckSumm : A1\r\n"
      "     Command : " + Ansi(u8"Открыть документ [0x20]") + "\r\n"
      "     CommandId : 1\r\n"
      "     DepartmentNumber : 1\r\n"
      "     DocumentNumber : 27\r\n"
      "     DocumentType : 2\r\n"
      "     FunctionNumber : 32\r\n"
      "     OperatorName : Petrova\r\n"
      "     Password : PONE\r\n";
  const auto item = [](const char* artikul, const char* check, const char* id, const char* cost,
                       const char* count, const char* last, const char* product,
                       const char* tax) {
    return std::string("     Artikul : ") + artikul + "\r\n" +
           "     CheckSumm : " + check + "\r\n" +
           "     Command : " + Ansi(u8"Добавить товарную позицию [0x30]") + "\r\n" +
           "     CommandId : " + id + "\r\n" +
           "     Cost : " + cost + "\r\n" +
           "     Count : " + count + "\r\n" +
           "     DepartmentNumber : 1\r\n"
           "     FunctionNumber : 48\r\n"
           "     LastSumm : " + last + "\r\n" +
           "     Password : PONE\r\n"
           "     ProductName : " + product + "\r\n" +
           "     StavkaNalogaId : " + tax + "\r\n";
  };
  // The first transaction changes DocumentNumber from 0 to 27 and is itself a prolog, so its
  // fields are listed twice under the master insert. The items carry no DocumentNumber, so they
  // start no set. ProductName pads to 10 in upper case and prices to 8. Number 52 has neither
  // title nor action, and Summa is missing, so "<Summa>" stays in the total.
  const std::string expected =
      kFixedBanner + std::string("\r\n") +
      "New receipt\r\n"
      "[TITLES BLOCK]\r\nReceipt 27 opened by Petrova\r\n[DB]\r\n"
      "INSERT INTO POS_LOG_MASTER\r\n" + open + "INSERT INTO POS_LOG_MASTER\r\n" + open +
      "[TITLES BLOCK]\r\nTEA        x3     4.20 =   12.60\r\n[DB]\r\n"
      "INSERT INTO POS_LOG_DETAIL\r\n" + item("T7", "B2", "2", "4.20", "3", "12.60", "Tea", "1") +
      "[TITLES BLOCK]\r\nSUGAR      x1     2.35 =    2.35\r\n[DB]\r\n"
      "INSERT INTO POS_LOG_DETAIL\r\n" + item("S1", "C3", "3", "2.35", "1", "2.35", "Sugar", "2") +
      "[TITLES BLOCK]\r\n/52\r\n[DB]\r\n"
      "WARNING!!! Parameters are not saving in the database!\r\n"
      "[TITLES BLOCK]\r\nTotal: <Summa>14.95\r\n[DB]\r\n"
      "UPDATE POS_LOG_MASTER\r\n"
      "     CheckSumm : E5\r\n"
      "     Command : [0x22]\r\n"
      "     CommandId : 5\r\n"
      "     Customtext : Spasibo\r\n"
      "     FunctionNumber : 34\r\n"
      "     Password : PONE\r\n"
      "     TotalSumm : 14.95\r\n"
      "\r\n\r\n" + kDoneLine + "\r\n\r\n";
  EXPECT_EQ(Run(source, config), expected);
}

TEST_F(ReportTest, ProtocolLogImportedAndParsed) {
  // The empty line is skipped, and the last line is read though no line break ends it.
  const std::string log =
      "09:00:01|POS1|OPEN|FunctionNumber<1>,Shift<3>\r\n"
      "09:00:05|POS1|SALE|FunctionNumber<48>,Summa<10.00>,Shift<3>\r\n"
      "\r\n"
      "09:00:09|POS1|CLOSE|FunctionNumber<2>,Shift<4>";
  const std::string config =
      "[PROLOG_EVENT_PARAM]\nShift, Shift changed\n[1]\nOpen\n[48]\nSale <Summa>\n"
      "[PARAM_TEXT_FORMAT]\nSumma=7,right\n";
  // Shift 3 differs from the starting 0 and 4 differs from 3, so each brings the message. Number 2
  // has no title section, so the fallback line with an empty name appears.
  EXPECT_EQ(Run(ProtocolLog::ToJournal(log), config),
            kFixedBanner + std::string("\r\nShift changed\r\nOpen\r\nSale   10.00\r\n"
                                  "Shift changed\r\n/2\r\n\r\n\r\n") +
                kDoneLine + "\r\n\r\n");
}

}  // namespace
