#include "engine/CFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CollectingFilter.h"

namespace {

class TestFilter : public CollectingFilter {
 public:
  TestFilter() { Init(); }
  using CFilter::AddChar;
  using CFilter::AddCharUntil;
  using CFilter::ClearLine;
  using CFilter::EmitLine;
  using CFilter::StripMatch;
  using CFilter::TrimLine;
  using CFilter::m_line;
  using CFilter::m_lineLength;
  using CFilter::m_receipt;

  void AddAll(const std::string& bytes, bool oem = false) {
    for (unsigned char c : bytes) AddChar(c, oem);
  }
};

using Lines = std::vector<std::string>;

struct AddCharCase {
  const char* name;
  std::string input;
  Lines lines;
};

class AddCharTable : public ::testing::TestWithParam<AddCharCase> {};

TEST_P(AddCharTable, OutputsLines) {
  TestFilter f;
  f.AddAll(GetParam().input);
  EXPECT_EQ(f.Lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddCharTable,
    ::testing::Values(
        AddCharCase{"CrLf", "AB\r\n", {"AB"}},
        AddCharCase{"EmptyLinesDropped", "\r\n\r\n", {}},
        AddCharCase{"LfCr", "A\n\rB\r\r", {"A", "B"}},
        AddCharCase{"NulIgnored", std::string("A\0B\r", 4), {"AB"}},
        AddCharCase{"BelClears", "A\aB\r", {"B"}},
        AddCharCase{"OnlyBlanks", "   \r", {}},
        AddCharCase{"LeadingBlanksKept", "  X  \r", {"  X"}},
        AddCharCase{"TabsAreNotBlanks", "\tX \t \r", {"\tX \t"}},
        AddCharCase{"PendingLineNotOutput", "A\rB", {"A"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CFilterLine, WrapsAt5120) {
  TestFilter f;
  std::string text(5120, 'a');
  text += 'Z';
  f.AddAll(text + "\r");
  EXPECT_EQ(f.Lines(), Lines{"Z"});

  TestFilter g;
  g.AddAll(std::string(5120, 'a') + "\r");
  EXPECT_TRUE(g.Lines().empty());
  // The buffer is still terminated after the wrap.
  EXPECT_EQ(g.m_line[CFilter::kLineSize], '\0');
}

TEST(CFilterLine, OemConversionHappensTwiceWhenAsked) {
  // 866 0xAE is 'о'; 1251 'о' is 0xEE, and 0xEE read as 866 is 'ю' (0xFE).
  TestFilter once;
  once.AddAll("\xAE\r", true);
  EXPECT_EQ(once.Lines(), Lines{"\xEE"});

  TestFilter twice;
  twice.m_dosToWindows = true;
  twice.AddAll("\xAE\r", true);
  EXPECT_EQ(twice.Lines(), Lines{"\xFE"});
}

TEST(CFilterLine, EmitLineTrimsOnlyNonBlankLines) {
  TestFilter f;
  f.EmitLine("   ");
  f.EmitLine("");
  f.EmitLine("x  ");
  EXPECT_EQ(f.Lines(), (Lines{"   ", "x"}));
}

TEST(CFilterLine, AddCharUntilStoresControlBytes) {
  TestFilter f;
  const std::string in("  A\r\nB \0", 8);
  bool last = false;
  for (unsigned char c : in) last = f.AddCharUntil(c, 0x00, false, true);
  EXPECT_TRUE(last);
  EXPECT_EQ(f.Lines(), Lines{"A\r\nB"});
  EXPECT_TRUE(f.AddCharUntil(0x00, 0x00, false, true));
  EXPECT_EQ(f.Lines().size(), 1u);
}

TEST(CFilterLine, TrimLineBothKeepsInnerBlanksAndTabs) {
  TestFilter f;
  f.AddAll("  A B  ");
  f.TrimLine(true);
  EXPECT_EQ(std::string(f.m_line), "A B");
  EXPECT_EQ(f.m_lineLength, 3);

  f.ClearLine();
  f.AddAll("\t A \t");
  f.TrimLine(true);
  EXPECT_EQ(std::string(f.m_line), "\t A \t");

  f.ClearLine();
  f.AddAll("    ");
  f.TrimLine(true);
  EXPECT_EQ(f.m_lineLength, 0);
  EXPECT_EQ(f.m_line[0], '\0');
}

TEST(CFilterLine, StripMatchCutsPatternLengthAndStopsAtZero) {
  TestFilter f;
  CPatStr m;
  m.Init("xyz", 3);
  // Only two bytes are on the line when the 3-byte pattern completes.
  f.AddAll("yz");
  m.Step('x');
  EXPECT_FALSE(f.StripMatch(m, 'y'));
  EXPECT_TRUE(f.StripMatch(m, 'z'));
  EXPECT_EQ(f.m_lineLength, 0);
  EXPECT_EQ(f.m_line[0], '\0');

  f.AddAll("ab\x1B!");
  CPatStr esc;
  esc.Init("\x1B!", 2);
  for (unsigned char c : std::string("ab\x1B!")) f.StripMatch(esc, c);
  EXPECT_EQ(std::string(f.m_line), "ab");
  f.AddAll("c\r");
  EXPECT_EQ(f.Lines(), Lines{"abc"});
}

// ClearLine empties the whole line, whatever way its bytes were written and
// whichever model wrote them: the "PD>:" prefix of PosType 6 lengthens a line
// in place, and PosType 12 writes the ESC ESC of a record start itself.
// Nothing of such a line may reach a later one.
TEST(CFilterLine, ClearLineLeavesNothingBehind) {
  struct Call {
    PosType type;
    std::string bytes;
  };
  const struct {
    std::vector<Call> calls;
    Lines lines;
  } cases[] = {
      {{{6, "!#2AB\r!#2XY\r"}}, {"PD>:AB", "PD>:XY"}},
      // A record start begun under PosType 12 and completed after a clear.
      {{{12, "\x1B"}, {0, "\a"}, {12, "\x1B"}, {0, "\a"}, {4, "A\x03"}}, {"A"}},
  };
  for (const auto& t : cases) {
    CollectingFilter f;
    f.Init();
    for (const Call& call : t.calls) {
      f.Feed(call.type, call.bytes);
      EXPECT_TRUE(f.BufferConsistent()) << t.lines.front();
    }
    EXPECT_EQ(f.Lines(), t.lines);
  }
}

TEST(CFilterLine, InitClearsPendingLineButKeepsReceiptAndConversion) {
  TestFilter f;
  f.m_dosToWindows = true;
  f.m_receipt.isOpen = true;
  f.m_receipt.total = 12.5;
  f.AddAll("pending");
  f.Init();
  EXPECT_TRUE(f.m_dosToWindows);
  EXPECT_TRUE(f.m_receipt.isOpen);
  EXPECT_DOUBLE_EQ(f.m_receipt.total, 12.5);
  f.AddAll("next\r");
  EXPECT_EQ(f.Lines(), Lines{"next"});
}

}  // namespace
