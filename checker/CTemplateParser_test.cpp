#include "checker/CTemplateParser.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "checker/RecordingEvents.h"

namespace {

using Log = std::vector<std::string>;
using Texts = std::deque<std::string>;

// Every test runs with and without PCRE2's JIT and must see the same.
class TemplateParserTest : public ::testing::TestWithParam<bool> {
 protected:
  TemplateParserTest() : parser_(GetParam()) { parser_.SetEvents(new RecordingEvents(&log_)); }

  void Load(Texts prolog, Texts body, Texts epilog) {
    parser_.LoadTemplates(prolog, body, epilog);
  }
  // Loads one list into all three sections, as the checker does.
  void LoadEverywhere(Texts texts) { parser_.LoadTemplates(texts, texts, texts); }
  void Feed(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) parser_.ProcessLine(line.c_str(), 0);
  }

  Log log_;
  CTemplateParser parser_;
};

INSTANTIATE_TEST_SUITE_P(Jit, TemplateParserTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Jit" : "Interpreter"; });

TEST_P(TemplateParserTest, NothingMatchesBeforeALoad) {
  Feed({"a", "b"});
  EXPECT_TRUE(log_.empty());
}

TEST_P(TemplateParserTest, MultiLineTemplateSeesTheLastLinesJoinedWithCrLf) {
  Load({"(?P<first>.a)\r\nb"}, {}, {});
  Feed({"q", "xa", "b"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{first=xa}"}));
}

TEST_P(TemplateParserTest, ShortTemplateSeesOnlyTheNewestLines) {
  // The 3-line template makes the window 3 lines; the 1-line one must still
  // be tried on the newest line alone.
  Load({"^x\r\ny\r\nz$", "(?P<one>b\r)"}, {}, {});
  Feed({"b", "c"});
  EXPECT_TRUE(log_.empty());
  Feed({"x", "y", "z"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{}"}));
}

TEST_P(TemplateParserTest, DotMatchesTheCarriageReturnOfTheJoin) {
  Load({"a.\nb"}, {}, {});
  Feed({"a", "b"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{}"}));
}

TEST_P(TemplateParserTest, TemplateEndingInLineFeedSpansOneMoreLine) {
  Load({"(?P<v>a)\r\n"}, {}, {});
  Feed({"a"});
  EXPECT_TRUE(log_.empty());
  Feed({""});
  EXPECT_EQ(log_, (Log{"begin", "prolog{v=a}"}));
}

TEST_P(TemplateParserTest, MatchEmptiesTheWindow) {
  LoadEverywhere({"(?P<x>\\w)\r\n\\w"});
  Feed({"a", "b", "c", "d", "e"});
  // "b" + "c" would fit, but the window was emptied by the match on "b".
  EXPECT_EQ(log_, (Log{"begin", "prolog{x=a}", "end", "epilog{x=c}"}));
}

TEST_P(TemplateParserTest, SameTemplateEverywhereAlternatesOpenAndClose) {
  LoadEverywhere({"(?P<n>\\d)"});
  Feed({"1", "2", "3", "x", "4"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{n=1}", "end", "epilog{n=2}", "begin", "prolog{n=3}",
                       "end", "epilog{n=4}"}));
}

TEST_P(TemplateParserTest, EpilogIsTriedBeforeBodyAndFirstMatchWins) {
  Load({"(?P<p1>open)", "(?P<p2>op)"}, {"(?P<b1>item|close)", "(?P<b2>item)"},
       {"(?P<e>close)"});
  Feed({"open", "item", "close", "item"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{p1=open}", "body{b1=item}", "end", "epilog{e=close}"}));
}

TEST_P(TemplateParserTest, CompileFailureIsReportedAndStopsAllMatching) {
  Texts prolog{"(?P<a>x)", "y"};
  Texts body{"ab("};
  Texts epilog{"z"};
  parser_.LoadTemplates(prolog, body, epilog);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0],
            "error -1 (BODY)PCRE compilation failed at offset 3: missing closing parenthesis\n");
  Feed({"x", "y", "z"});
  EXPECT_EQ(log_.size(), 1u);
}

TEST_P(TemplateParserTest, RepeatedGroupNameFailsToCompile) {
  LoadEverywhere({"(?P<n>a)(?P<n>b)"});
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].rfind("error -1 (PROLOG)PCRE compilation failed at offset ", 0), 0u)
      << log_[0];
  Feed({"ab"});
  EXPECT_EQ(log_.size(), 1u);
}

TEST_P(TemplateParserTest, ReloadReplacesTemplatesAndEmptiesTheWindow) {
  Load({"a\r\nb"}, {}, {});
  Feed({"a"});
  Load({"a\r\nb"}, {}, {});
  Feed({"b"});
  EXPECT_TRUE(log_.empty());
}

TEST_P(TemplateParserTest, LoadExpandsTheCallersTexts) {
  Texts texts{"(?P<sum>[%number%]+)"};
  parser_.LoadTemplates(texts, texts, texts);
  EXPECT_EQ(texts[0], "(?P<sum>[0-9\\., ]+)");
  Feed({"\xC8\xF2\xEE\xE3\xEE: 1 234,50"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{sum= 1 234,50}"}));
}

TEST_P(TemplateParserTest, GroupsNumberedTenOrMoreEmptyTheMap) {
  const std::string nine_groups = "(?P<g1>a)(b)(c)(d)(e)(f)(g)(h)(i)";
  Load({nine_groups + "(?P<g10>j)?$"}, {}, {});
  Feed({"abcdefghi"});
  Feed({"abcdefghij"});  // in a receipt now: nothing is tried but EPILOG/BODY
  parser_.CloseReceipt();
  Feed({"abcdefghij"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{g1=a}", "begin", "prolog{}"}));
}

TEST_P(TemplateParserTest, ValuesOfMoreThan255BytesAreLeftOut) {
  LoadEverywhere({"^(?P<v>x+)(?P<w>y?)$"});
  const std::string fits(255, 'x');
  const std::string too_long(256, 'x');
  Feed({fits + "y", too_long + "y"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{v=" + fits + ",w=y}", "end", "epilog{w=y}"}));
}

TEST_P(TemplateParserTest, UnsetGroupsFollowTheOldLibrarysRule) {
  // a is unset below the set group b: empty value. c is unset above the
  // highest set group: no parameter.
  LoadEverywhere({"(?P<a>x)?(?P<b>y)|(?P<c>z)"});
  Feed({"y"});
  EXPECT_EQ(log_, (Log{"begin", "prolog{a=,b=y}"}));
}

TEST_P(TemplateParserTest, AMatchWithoutASinkStillMovesTheReceiptState) {
  CTemplateParser parser(GetParam());
  Texts prolog{"open"};
  Texts body{};
  Texts epilog{"close"};
  parser.LoadTemplates(prolog, body, epilog);
  parser.ProcessLine("open", 0);
  Log log;
  parser.SetEvents(new RecordingEvents(&log));
  parser.ProcessLine("close", 0);
  EXPECT_EQ(log, (Log{"end", "epilog{}"}));
}

TEST_P(TemplateParserTest, RunawayPatternIsBoundedAndCountsAsNoMatch) {
  LoadEverywhere({"^(a+)+$"});
  Feed({std::string(40, 'a') + "b"});
  EXPECT_TRUE(log_.empty());
}

TEST_P(TemplateParserTest, DeepMatchesEndWithTheSameAnswerWithAndWithoutJit) {
  const struct {
    const char* templ;
    std::string line;
    Log log;
    bool stopped;  // ended by a limit, which counts as no match
  } cases[] = {
      // Recursion 40,000 deep: over the depth limit, so no match either way
      // (and no minutes-long run without JIT).
      {"(?P<x>(\\((?1)*\\))*)$", std::string(40000, '(') + "x", {}, true},
      // The same template within the limits matches the empty text at the end.
      {"(?P<x>(\\((?1)*\\))*)$", std::string(300, '(') + "x", {"begin", "prolog{x=}"}, false},
      // Deeper than the JIT stack holds, well within the interpreter's
      // limits: JIT must not answer "no match" here.
      {"^(?:(a)(b)?(c)?(d)?(e)?(f)?(g)?(h)?)*(?P<v>x)$", std::string(4000, 'a') + "x",
       {"begin", "prolog{v=x}"}, false},
  };
  for (const auto& c : cases) {
    Log log;
    CTemplateParser parser(GetParam());
    parser.SetEvents(new RecordingEvents(&log));
    Texts texts{c.templ};
    parser.LoadTemplates(texts, texts, texts);
    parser.ProcessLine(c.line.c_str(), 0);
    EXPECT_EQ(log, c.log) << c.templ << " on " << c.line.size() << " bytes";
    EXPECT_EQ(parser.limitStops() > 0, c.stopped) << c.templ << " on " << c.line.size();
  }
}

}  // namespace
