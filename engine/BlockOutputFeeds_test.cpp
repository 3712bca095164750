// The block-output feeds: running totals (PosType 28) and fiscal-register
// frames cut from the stream (PosType 36).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CollectingFilter.h"
#include "engine/RescanningFilter.h"

namespace {

class BlockFilter : public CollectingFilter {
 public:
  BlockFilter() { Init(); }
  using CFilter::m_frame;
  using CFilter::m_lastTotal;
  using CFilter::m_lineLength;

  std::vector<std::string> Blocks() const {
    std::vector<std::string> blocks;
    for (const Output& out : outputs()) {
      EXPECT_TRUE(out.block) << out.text;
      blocks.push_back(out.text);
    }
    return blocks;
  }
};

constexpr PosType kTotals = 28;
constexpr PosType kFiscal = 36;

std::string TotalBlock(const std::string& value) {
  return "<TransactionBlock>\r\n     <FunctionNumber>1</FunctionNumber>\r\n     <total>" + value +
         "</total>\r\n</TransactionBlock>";
}

using Blocks = std::vector<std::string>;

struct TotalsCase {
  const char* name;
  std::vector<std::string> calls;  // fed one after the other
  Blocks blocks;
};

void PrintTo(const TotalsCase& c, std::ostream* os) { *os << c.name; }

class Totals : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(Totals, OutputChangedTotals) {
  BlockFilter f;
  for (const std::string& call : GetParam().calls) f.Feed(kTotals, call);
  EXPECT_EQ(f.Blocks(), GetParam().blocks);
}

const TotalsCase kTotalsCases[] = {
    {"NewTotalsOnly", {"0123.45$", "0123.45$", " 12.00 $"},
     {TotalBlock("0123.45"), TotalBlock("12.00")}},
    {"ShortTotalStaysInTheLine", {"123$", "567$"}, {TotalBlock("123$567")}},
    {"EqualsClears", {"12=34.567$"}, {}},
    {"EqualsBeforeTotal", {"=0012.50$"}, {TotalBlock("0012.50")}},
    {"BlanksOnlyGiveNothing", {"       $", "0001.00$"}, {TotalBlock("0001.00")}},
    {"NulEndsTheValue", {std::string("12\0" "4567$", 8)}, {TotalBlock("12")}},
    {"LineEndsAreText", {"1\r\n2345$"}, {TotalBlock("1\r\n2345")}},
    {"SplitInAnyChunks", {"01", "23.", "45", "$"}, {TotalBlock("0123.45")}},
};

INSTANTIATE_TEST_SUITE_P(All, Totals, ::testing::ValuesIn(kTotalsCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Totals, BlanksOnlyKeepTheLastTotal) {
  BlockFilter f;
  f.Feed(kTotals, "0001.00$");
  f.Feed(kTotals, "       $");
  EXPECT_EQ(f.m_lastTotal, "0001.00");
  EXPECT_EQ(f.m_lineLength, 0);
}

TEST(Totals, InitForgetsTheLastTotal) {
  BlockFilter f;
  f.Feed(kTotals, "0123.45$");
  f.Init();
  f.Feed(kTotals, "0123.45$");
  EXPECT_EQ(f.Blocks(), (Blocks{TotalBlock("0123.45"), TotalBlock("0123.45")}));
}

// A frame of an unknown command (01): its block is the header alone.
std::string Frame(char id) { return std::string("\x02PONE") + id + "01\x03" "AB"; }

std::string FrameBlock(char id) {
  return std::string("<TransactionBlock>\r\n  <Password>PONE</Password>\r\n  <CommandId>") + id +
         "</CommandId>\r\n  <FunctionNumber>1</FunctionNumber>\r\n</TransactionBlock>";
}

TEST(FiscalFrames, NoiseGoesWithTheFrame) {
  BlockFilter f;
  f.Feed(kFiscal, "\x06\x15" + Frame('1'));
  EXPECT_EQ(f.Blocks(), Blocks{FrameBlock('1')});
  EXPECT_TRUE(f.m_frame.empty());
}

TEST(FiscalFrames, WaitsForTheSecondChecksumByte) {
  BlockFilter f;
  const std::string frame = Frame('1');
  f.Feed(kFiscal, frame.substr(0, frame.size() - 1));
  EXPECT_TRUE(f.Blocks().empty());
  f.Feed(kFiscal, frame.substr(frame.size() - 1));
  EXPECT_EQ(f.Blocks(), Blocks{FrameBlock('1')});
}

TEST(FiscalFrames, TwoFramesInOneCallInOrder) {
  BlockFilter f;
  f.Feed(kFiscal, Frame('1') + "\x06" + Frame('2') + "\x02PO");
  EXPECT_EQ(f.Blocks(), (Blocks{FrameBlock('1'), FrameBlock('2')}));
  EXPECT_EQ(f.m_frame, (std::vector<unsigned char>{0x02, 'P', 'O'}));
}

TEST(FiscalFrames, EtxWithoutStxIsSkipped) {
  BlockFilter f;
  f.Feed(kFiscal, "\x03" "AB\x03" + Frame('1'));
  EXPECT_EQ(f.Blocks(), Blocks{FrameBlock('1')});
}

TEST(FiscalFrames, PendingBytesAreBoundedBeforeEachCall) {
  BlockFilter f;
  f.Feed(kFiscal, std::string(10001, 'x'));
  f.Feed(kFiscal, "y");
  EXPECT_EQ(f.m_frame, std::vector<unsigned char>{'y'});

  // 10000 pending bytes are kept: the frame they start still decodes.
  BlockFilter kept;
  kept.Feed(kFiscal, "\x02" + std::string(9999, 'x'));
  kept.Feed(kFiscal, "\x03" "AB");
  EXPECT_EQ(kept.Blocks(),
            Blocks{"<TransactionBlock>\r\n  <Password>xxxx</Password>\r\n  <CommandId>x</CommandId>\r\n"
                   "  <FunctionNumber>0</FunctionNumber>\r\n"
                   "  <PacketBroken>PacketBroken</PacketBroken>\r\n</TransactionBlock>"});

  // One byte more and the frame start is dropped with them.
  BlockFilter dropped;
  dropped.Feed(kFiscal, "\x02" + std::string(10000, 'x'));
  dropped.Feed(kFiscal, "\x03" "AB");
  EXPECT_TRUE(dropped.Blocks().empty());
}

TEST(FiscalFrames, BlockIsConvertedFromOemToAnsi) {
  BlockFilter f;
  f.Feed(kFiscal, "\x02\x8F\xE0\xA8\xA2" "101\x03" "AB");  // password "Прив" in 866
  ASSERT_EQ(f.Blocks().size(), 1u);
  EXPECT_NE(f.Blocks()[0].find("<Password>\xCF\xF0\xE8\xE2</Password>"), std::string::npos);
}

// A host whose block output fails on the second block.
class FailingHost : public BlockFilter {
 public:
  void OutputText(const char* text, int length) override {
    BlockFilter::OutputText(text, length);
    if (outputs().size() == 2) throw std::runtime_error("host failed");
  }
};

TEST(FiscalFrames, FramesOutputBeforeAHostFailureAreGone) {
  FailingHost f;
  EXPECT_THROW(f.Feed(kFiscal, Frame('1') + Frame('2')), std::runtime_error);
  // The first frame left with its block; the second was not yet erased
  // when its output failed, so it is decoded again.
  f.Feed(kFiscal, "");
  EXPECT_EQ(f.Blocks(), (Blocks{FrameBlock('1'), FrameBlock('2'), FrameBlock('2')}));
  EXPECT_TRUE(f.m_frame.empty());
}

TEST(FiscalFrames, PendingFrameSurvivesInit) {
  BlockFilter f;
  const std::string frame = Frame('1');
  f.Feed(kFiscal, frame.substr(0, 5));
  f.Init();
  f.Feed(kFiscal, frame.substr(5));
  EXPECT_EQ(f.Blocks(), Blocks{FrameBlock('1')});
}

// The feed resumes its scan where the last call stopped; the plain full
// rescan must cut the same frames from the same calls.
TEST(FiscalFrames, ResumedScanCutsTheFramesOfAFullRescan) {
  std::mt19937 rng(36);
  // Mostly frame bytes, so that frames, stray ETXs, second STXs and ETXs
  // right at the end of a call all happen often.
  const std::string alphabet = std::string("\x02\x03\x02\x03", 4) + "PONE120A1C\x1C";
  for (int round = 0; round < 300; ++round) {
    const size_t size = round % 10 == 0 ? 12000 + rng() % 8000 : rng() % 400;
    std::string stream(size, '\0');
    for (char& c : stream) c = alphabet[rng() % alphabet.size()];
    BlockFilter resumed;
    RescanningFilter rescanned;
    for (size_t pos = 0; pos < stream.size();) {
      const size_t n = std::min<size_t>(stream.size() - pos, rng() % 5 == 0 ? rng() % 50 : rng() % 4);
      resumed.Feed(kFiscal, stream.substr(pos, n));
      rescanned.FeedFrames(stream.substr(pos, n));
      pos += n;
    }
    ASSERT_EQ(resumed.outputs(), rescanned.outputs()) << "round " << round;
  }
}

}  // namespace
