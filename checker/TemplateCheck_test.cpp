/*
 * Tests TemplateCheck: a case table pins how SplitData cuts sample data at CR, and a two-line
 * template run twice through a recording sink pins the events Run reports and that a second run
 * repeats them.
 */
#include "checker/TemplateCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/RecordingEvents.h"

namespace {

using Pieces = std::vector<std::string>;

TEST(TemplateCheck, DataIsCutAsStrtokCutsAtCr) {
  const struct {
    std::string data;
    Pieces pieces;
  } cases[] = {
      {"a\r\n\r\nb", {"a", "b"}},
      {"a\nb", {"a\nb"}},
      {"\r\r\na\r\rb\r\n", {"a", "b"}},
      {"", {}},
      {"\r\n", {}},
      {"one", {"one"}},
      {"x\r\n\ny", {"x", "\ny"}},
  };
  // In "x\r\n\ny" the CR LF becomes CR, so the LF after it opens the second piece as "\ny".
  for (const auto& c : cases) EXPECT_EQ(TemplateCheck::SplitData(c.data), c.pieces);
}

TEST(TemplateCheck, TwoLineTemplateMatchesTwoConsecutiveDataLines) {
  std::vector<std::string> log;
  CTemplateParser parser;
  parser.SetEvents(new RecordingEvents(&log));
  const std::string templ = "(?P<item>[%char%]+)\r\n(?P<sum>[%number%]+)";
  // The blank line between the two pairs is one separator, which leaves four pieces.
  const std::string data = "\xD5\xEB\xE5\xE1\r\n12,50\r\n\r\nMilk\r\n3.10\r\n";
  TemplateCheck::Run(parser, templ, data);
  const std::vector<std::string> expected{
      "begin", "prolog{item=\xD5\xEB\xE5\xE1,sum=12,50}", "end", "epilog{item=Milk,sum=3.10}"};
  EXPECT_EQ(log, expected);
  // A second run starts from a closed receipt and gives the same.
  log.clear();
  TemplateCheck::Run(parser, templ, data);
  EXPECT_EQ(log, expected);
}

}  // namespace
