/*
 * Tests trimming, the joining of numbered parts and the listing. A collecting list is registered
 * as the main result list so that listed lines can be compared.
 */
#include "checker/IParserEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/ResultList.h"

namespace {

TEST(TrimSpaces, OnlyBlanksAtTheEndsGo) {
  // Only 0x20 is trimmed: tabs, CR and LF stay, and an all-blank text stays whole.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  a b  ", "a b"}, {"a", "a"},       {"", ""},
      {"   ", "   "},     {"\ta\t", "\ta\t"}, {" \r\nx \t ", "\r\nx \t"},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    TrimSpaces(s);
    EXPECT_EQ(s, c.out) << '"' << c.in << '"';
  }
}

TEST(NormaliseParams, NumberedPartsAreTrimmedAndJoined) {
  // NAME__01 and "N__ 3" read as 1 and 3, but they rebuild as other keys, so they stay and their
  // base gets an empty value. "__1" has an empty base. N__-1 sorts before N__1, and the huge
  // number is clamped.
  const struct {
    ParamMap in;
    ParamMap out;
  } cases[] = {
      {{{"NAME__2", " b"}, {"NAME__1", "a "}}, {{"NAME", "ab"}}},
      {{{"NAME", "x"}, {"NAME__1", "y"}}, {{"NAME", "xy"}}},
      {{{"NAME__01", "v"}}, {{"NAME", ""}, {"NAME__01", "v"}}},
      {{{"NAME__x", "v"}, {"NAME__", "w"}}, {{"NAME", ""}, {"NAME__x", "v"}, {"NAME__", "w"}}},
      {{{"A__10", "c"}, {"A__2", "b"}, {"A__1", "a"}}, {{"A", "abc"}}},
      {{{"__1", "e"}}, {{"", "e"}}},
      {{{"N__-1", "m"}, {"N__1", "p"}}, {{"N", "mp"}}},
      {{{"N__ 3", "v"}}, {{"N", ""}, {"N__ 3", "v"}}},
      {{{"P", "  p  "}, {"Q", "   "}}, {{"P", "p"}, {"Q", "   "}}},
      {{{"N__99999999999", "v"}}, {{"N", ""}, {"N__99999999999", "v"}}},
  };
  for (const auto& c : cases) {
    ParamMap params = c.in;
    IParserEvents().NormaliseParams(params);
    EXPECT_EQ(params, c.out);
  }
}

TEST(NormaliseParams, BaseTooLongForAPartKeyIsLeftAlone) {
  // 300 bytes plus "__1" is longer than kMaxPartKeyLength, so the part is skipped before its base
  // is ever created.
  const std::string base(300, 'b');
  ParamMap params{{base + "__1", "v"}};
  IParserEvents().NormaliseParams(params);
  EXPECT_EQ(params, (ParamMap{{base + "__1", "v"}}));
}

// Stores every listed line so the tests can compare them.
class CollectingList : public ResultList {
 public:
  void AddString(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class PrintParamsTest : public ::testing::Test {
 protected:
  // TearDown clears the registration, so later tests start with no main list.
  void SetUp() override { ResultList::SetMain(&list_); }
  void TearDown() override { ResultList::SetMain(nullptr); }
  CollectingList list_;
};

TEST_F(PrintParamsTest, OneLineEachToTheListAndToStandardError) {
  testing::internal::CaptureStderr();
  // PrintParams does not trim, and the lines come out in key order.
  IParserEvents().PrintParams({{"b", "   "}, {"a", "1"}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Name: a , Value: 1\nName: b , Value:    \n");
  EXPECT_EQ(list_.lines, (std::vector<std::string>{"Name:a, Value:1", "Name:b, Value:   "}));
}

TEST_F(PrintParamsTest, EmptyMapListsNothingAndLongLinesAreCut) {
  testing::internal::CaptureStderr();
  IParserEvents().PrintParams({});
  IParserEvents().PrintParams({{"n", std::string(2000, 'v')}});
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(list_.lines.size(), 1u);
  // 1023 is kLineBufferSize - 1, and the prefix takes 14 bytes. The standard-error line is cut to
  // 1023 as well, so it loses its newline.
  EXPECT_EQ(list_.lines[0].size(), 1023u);
  EXPECT_EQ(list_.lines[0], "Name:n, Value:" + std::string(1023 - 14, 'v'));
  EXPECT_EQ(err.size(), 1023u);
}

TEST_F(PrintParamsTest, MatchEventsNormaliseThenListErrorsListNothing) {
  testing::internal::CaptureStderr();
  IParserEvents events;
  EXPECT_TRUE(events.OnError(-1, "(PROLOG)PCRE compilation failed at offset 0: x\n"));
  events.OnReceiptBegin();
  // "12," and the trimmed " 50" join as "12,50". The error and the empty epilog list nothing.
  events.OnPrologMatch({{"S__2", " 50"}, {"S__1", "12,"}});
  events.OnBodyMatch({{"item", " bread "}});
  events.OnReceiptEnd();
  events.OnEpilogMatch({});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(list_.lines, (std::vector<std::string>{"Name:S, Value:12,50", "Name:item, Value:bread"}));
}

TEST(PrintParams, WithoutAMainWindowListsNowhere) {
  // With no list registered, only standard error receives the line.
  ResultList::SetMain(nullptr);
  testing::internal::CaptureStderr();
  IParserEvents().PrintParams({{"a", "1"}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Name: a , Value: 1\n");
}

}  // namespace
