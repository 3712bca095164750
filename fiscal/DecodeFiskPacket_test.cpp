// The fiscal packet decoder as the model-36 feed drives it: a receipt as a
// register sends it, broken packets, unknown codes, the receipt arithmetic
// and the XML shape of the blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fiscal/FiskCommandTable.h"
#include "fiscal/FiskProbe.h"

namespace {

// The frame bytes are string-literal macros, so adjacent literals join into one packet, as in STX
// "PONE1" "80" ETX "41".
#define STX "\x02"
#define ETX "\x03"
// Ends each variable-width field. Fixed-width error codes, such as the "00" of a subtotal, are
// written without one.
#define FS "\x1C"

// Turns a UTF-8 command name into the bytes the decoder writes inside CommandHumanName, so the
// expected blocks can be written in readable text.
std::string A(std::u8string_view utf8) { return FiskProbe::Ansi(utf8); }

// One receipt: open, two items, a 10 % discount on the second, subtotal, a
// 20 % markup on the receipt, close. Register replies (ACK, NAK), a stray
// ETX and a stray STX with garbage stand between the frames.
const std::string kReceiptStream =
    "\x06\x15"
    STX "PONE1" "20" "2" FS "1" FS "Ivanova" FS "15" FS ETX "D5"
    "\x06"
    STX "PONE2" "30" "Bread" FS "A1" FS "2.000" FS "10.00" FS "1" FS "1" FS ETX "03"
    ETX "\x06"
    STX "PONE3" "30" "Milk" FS "A2" FS "1" FS "5.50" FS "1" FS "1" FS ETX "CE"
    STX "garbage"
    STX "PONE4" "32" "%" FS "Card" FS "10" FS ETX "22"
    "\x06\x06"
    STX "PONE5" "34" "00" "24.95" FS ETX "4F"
    "\x15"
    STX "PONE6" "33" "%" FS "Service" FS "20" FS ETX "7D"
    "\x06"
    STX "PONE7" "22" "Thank you" FS ETX "5F"
    "\x06";

// Expected blocks for kReceiptStream, one per frame in stream order. The ACK and NAK bytes, the
// stray ETX and the unfinished "garbage" frame give none. The sums follow the receipt: Bread 2 x
// 10.00 = 20.00, Milk 1 x 5.50 = 5.50, the 10 % discount leaves 4.95, and the subtotal reports
// 20.00 + 4.95 = 24.95. The 20 % markup then lifts the total to 24.95 x 1.2 = 29.94, which the
// closing packet prints as TotalSumm.
const std::vector<std::string>& ReceiptBlocks() {
  // Function-local static, so the strings are built once on first use, since they call A at run
  // time.
  static const std::vector<std::string> blocks = {
      "<TransactionBlock>\r\n"
      "  <Password>PONE</Password>\r\n"
      "  <CommandId>1</CommandId>\r\n"
      "  <FunctionNumber>32</FunctionNumber>\r\n"
      "  <DocumentType>2</DocumentType>\r\n"
      "  <DepartmentNumber>1</DepartmentNumber>\r\n"
      "  <OperatorName>Ivanova</OperatorName>\r\n"
      "  <DocumentNumber>15</DocumentNumber>\r\n"
      "  <CheckSumm>D5</CheckSumm>\r\n"
      "  <CommandHumanName>" + A(u8"Открыть документ [0x20]") + "</CommandHumanName>\r\n"
      "</TransactionBlock>",

      "<TransactionBlock>\r\n"
      "  <Password>PONE</Password>\r\n"
      "  <CommandId>2</CommandId>\r\n"
      "  <FunctionNumber>48</FunctionNumber>\r\n"
      "  <ProductName>Bread</ProductName>\r\n"
      "  <Artikul>A1</Artikul>\r\n"
      "  <Count>2</Count>\r\n"
      "  <Cost>10.00</Cost>\r\n"
      "  <DepartmentNumber>1</DepartmentNumber>\r\n"
      "  <StavkaNalogaId>1</StavkaNalogaId>\r\n"
      "  <CheckSumm>03</CheckSumm>\r\n"
      "  <CommandHumanName>" + A(u8"Добавить товарную позицию [0x30]") + "</CommandHumanName>\r\n"
      "  <LastSumm>20.00</LastSumm>\r\n"
      "</TransactionBlock>",

      "<TransactionBlock>\r\n"
      "  <Password>PONE</Password>\r\n"
      "  <CommandId>3</CommandId>\r\n"
      "  <FunctionNumber>48</FunctionNumber>\r\n"
      "  <ProductName>Milk</ProductName>\r\n"
      "  <Artikul>A2</Artikul>\r\n"
      "  <Count>1</Count>\r\n"
      "  <Cost>5.50</Cost>\r\n"
      "  <DepartmentNumber>1</DepartmentNumber>\r\n"
      "  <StavkaNalogaId>1</StavkaNalogaId>\r\n"
      "  <CheckSumm>CE</CheckSumm>\r\n"
      "  <CommandHumanName>" + A(u8"Добавить товарную позицию [0x30]") + "</CommandHumanName>\r\n"
      "  <LastSumm>5.50</LastSumm>\r\n"
      "</TransactionBlock>",

      "<TransactionBlock>\r\n"
      "  <Password>PONE</Password>\r\n"
      "  <CommandId>4</CommandId>\r\n"
      "  <FunctionNumber>50</FunctionNumber>\r\n"
      "  <DiscountType>%</DiscountType>\r\n"
      "  <DiscountName>Card</DiscountName>\r\n"
      "  <DiscountSumm>10</DiscountSumm>\r\n"
      "  <CheckSumm>22</CheckSumm>\r\n"
      "  <CommandHumanName>" + A(u8"Скидка на товар/чек [0x32]") + "</CommandHumanName>\r\n"
      "  <LastSumm>4.95</LastSumm>\r\n"
      "</TransactionBlock>",

      "<TransactionBlock>\r\n"
      "  <Password>PONE</Password>\r\n"
      "  <CommandId>5</CommandId>\r\n"
      "  <FunctionNumber>52</FunctionNumber>\r\n"
      "  <ErrorCode>00</ErrorCode>\r\n"
      "  <Summa>24.95</Summa>\r\n"
      "  <CheckSumm>4F</CheckSumm>\r\n"
      "  <CommandHumanName>" + A(u8"Подитог [0x34]") + "</CommandHumanName>\r\n"
      "</TransactionBlock>",

      "<TransactionBlock>\r\n"
      "  <Password>PONE</Password>\r\n"
      "  <CommandId>6</CommandId>\r\n"
      "  <FunctionNumber>51</FunctionNumber>\r\n"
      "  <DiscountType>%</DiscountType>\r\n"
      "  <DiscountName>Service</DiscountName>\r\n"
      "  <DiscountSumm>20</DiscountSumm>\r\n"
      "  <CheckSumm>7D</CheckSumm>\r\n"
      "  <CommandHumanName>" + A(u8"Наценка на товар/чек [0x33]") + "</CommandHumanName>\r\n"
      "  <LastSumm>0.00</LastSumm>\r\n"
      "</TransactionBlock>",

      "<TransactionBlock>\r\n"
      "  <Password>PONE</Password>\r\n"
      "  <CommandId>7</CommandId>\r\n"
      "  <FunctionNumber>34</FunctionNumber>\r\n"
      "  <Customtext>Thank you</Customtext>\r\n"
      "  <CheckSumm>5F</CheckSumm>\r\n"
      "  <CommandHumanName>[0x22]</CommandHumanName>\r\n"
      "  <TotalSumm>29.94</TotalSumm>\r\n"
      "</TransactionBlock>",
  };
  return blocks;
}

TEST(ReceiptStream, WholeStreamGivesTheReceiptBlocks) {
  FiskProbe f;
  f.Feed(kReceiptStream);
  // The whole stream goes in one Feed call; every output line must be one of these blocks, in this
  // order.
  EXPECT_EQ(f.Blocks(), ReceiptBlocks());
  EXPECT_EQ(f.outputs().size(), ReceiptBlocks().size());  // no lines besides
  // The closing packet reset the receipt; only the trailing reply waits.
  EXPECT_FALSE(f.m_receipt.isOpen);
  // Closing the receipt also zeroed its running total.
  EXPECT_DOUBLE_EQ(f.m_receipt.total, 0);
  // The final ACK, after the last frame, stays in the pending frame buffer.
  EXPECT_EQ(f.m_frame, std::vector<unsigned char>{0x06});
}

TEST(ReceiptStream, SplitAtEveryPointGivesTheSameBlocks) {
  // Every cut from 0 (all bytes in the second call) to the full length (all in the first), so
  // every frame, field and checksum is cut at each of its bytes.
  for (size_t split = 0; split <= kReceiptStream.size(); ++split) {
    // With initBetween, Init runs between the halves and must keep the half-read frame and the
    // open receipt.
    for (bool initBetween : {false, true}) {
      FiskProbe f;
      f.Feed(std::string_view(kReceiptStream).substr(0, split));
      // A new stream keeps the pending frame and the receipt.
      if (initBetween) f.Init();
      f.Feed(std::string_view(kReceiptStream).substr(split));
      // ASSERT stops at the first failing cut, and the message names the cut and the mode.
      ASSERT_EQ(f.Blocks(), ReceiptBlocks()) << "split at " << split << " init " << initBetween;
    }
  }
}

TEST(ReceiptStream, ByteByByteGivesTheSameBlocks) {
  FiskProbe f;
  // One-byte views, the smallest chunks Feed can get, so every byte of a frame must carry over
  // between calls.
  for (char c : kReceiptStream) f.Feed(std::string_view(&c, 1));
  EXPECT_EQ(f.Blocks(), ReceiptBlocks());
}

// A host may set a global locale with a decimal comma; amounts in the blocks
// keep their '.'.
TEST(ReceiptStream, GlobalLocaleChangesNoBlock) {
  // std::locale::global returns the locale it replaces, kept here so it can be restored.
  const std::locale previous = std::locale::global(FiskProbe::CommaDecimalLocale());
  FiskProbe f;
  f.Feed(kReceiptStream);
  // Restored before the comparison, so the expectation and later tests run under the previous
  // locale.
  std::locale::global(previous);
  EXPECT_EQ(f.Blocks(), ReceiptBlocks());
}

TEST(ReceiptStream, EveryBlockParsesAsXml) {
  FiskProbe f;
  f.Feed(kReceiptStream);
  for (const std::string& block : f.Blocks()) {
    std::vector<std::string> children;
    // children receives the element names under the root, in order; every block must start with
    // Password.
    ASSERT_TRUE(FiskProbe::ParsesAsXml(block, &children)) << block;
    EXPECT_EQ(children.front(), "Password");
  }
}

// The header lines of a block with password PONE and command id 1.
std::string Header(const char* functionNumber) {
  // Codes are printed in decimal, so a frame with hex code 20 gives "32"; callers pass that
  // decimal string.
  return "<TransactionBlock>\r\n"
         "  <Password>PONE</Password>\r\n"
         "  <CommandId>1</CommandId>\r\n"
         "  <FunctionNumber>" + std::string(functionNumber) + "</FunctionNumber>\r\n";
}

// Line added last, before kEnd, when the header cannot be read, or when a field cannot be read, as
// with a bad date.
const char kBroken[] = "  <PacketBroken>PacketBroken</PacketBroken>\r\n";
const char kEnd[] = "</TransactionBlock>";

struct BadCase {
  const char* name;
  std::string bytes;   // fed before a good frame
  std::string block;   // the block they give
};

// gtest prints parameter values in failure messages; printing only the name keeps the control
// bytes out of the log.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadPackets : public ::testing::TestWithParam<BadCase> {};

// Each bad packet gives its block (without touching an open receipt when
// the header is broken), and the next frame decodes normally.
TEST_P(BadPackets, GiveTheirBlockAndDecodingResumes) {
  const BadCase& c = GetParam();
  // Open-drawer frame: password PONE, command id 9, code 0x80 = 128, no fields, checksum 41.
  const std::string good = STX "PONE9" "80" ETX "41";
  const std::string goodBlock =
      "<TransactionBlock>\r\n  <Password>PONE</Password>\r\n  <CommandId>9</CommandId>\r\n"
      "  <FunctionNumber>128</FunctionNumber>\r\n  <CheckSumm>41</CheckSumm>\r\n"
      "  <CommandHumanName>" + A(u8"Открыть денежный ящик [0x80]") + "</CommandHumanName>\r\n" +
      kEnd;

  FiskProbe f;
  // An open receipt with last = 7 makes any change by a bad packet visible. 0x80 has no receipt
  // operation, so the good frame must leave it as well.
  f.m_receipt.isOpen = true;
  f.m_receipt.last = 7;
  f.Feed(c.bytes + good);
  EXPECT_EQ(f.Blocks(), (std::vector<std::string>{c.block, goodBlock}));
  EXPECT_TRUE(f.m_receipt.isOpen);
  EXPECT_DOUBLE_EQ(f.m_receipt.last, 7);
}

// A header is four password bytes, one command id byte and two hex code bytes. In EmptyFrame the
// password takes the ETX and both checksum bytes, leaving nothing for the id, and the code reads
// 0. In CodeCutShort it takes "PON" plus ETX, the id is '4', and the lone 'F' gives code 15. "3G"
// and " 1" give 3 and 1 and are still marked broken. For 0xA3 the fields appear twice and 235959
// becomes 23:59:59.
const BadCase kBadCases[] = {
    {"EmptyFrame", STX ETX "00",
     "<TransactionBlock>\r\n  <Password>\x03" "00</Password>\r\n  <CommandId></CommandId>\r\n"
     "  <FunctionNumber>0</FunctionNumber>\r\n" + std::string(kBroken) + kEnd},
    {"CodeCutShort", STX "PON" ETX "4F",
     "<TransactionBlock>\r\n  <Password>PON\x03</Password>\r\n  <CommandId>4</CommandId>\r\n"
     "  <FunctionNumber>15</FunctionNumber>\r\n" + std::string(kBroken) + kEnd},
    {"CodeNotHex", STX "PONE1" "3G" FS ETX "11",
     Header("3") + kBroken + kEnd},
    {"BlankInCode", STX "PONE1" " 1" ETX "11",
     Header("1") + kBroken + kEnd},
    {"DateTimeBadDate", STX "PONE1" "A3" "3112x4" FS "235959" FS ETX "E0",
     Header("163") +
         "  <Date>3112x4</Date>\r\n  <Time>23:59:59</Time>\r\n  <CheckSumm>E0</CheckSumm>\r\n"
         "  <Date>3112x4</Date>\r\n  <Time>23:59:59</Time>\r\n  <CheckSumm>E0</CheckSumm>\r\n"
         "  <CommandHumanName>" + A(u8"Установка даты и времени ККМ [0xA3]") +
         "</CommandHumanName>\r\n" + kBroken + kEnd},
    {"DateTimeMissingFields", STX "PONE1" "A3" ETX "E0",
     Header("163") +
         "  <Date></Date>\r\n  <Time></Time>\r\n  <CheckSumm>E0</CheckSumm>\r\n"
         "  <Date></Date>\r\n  <Time></Time>\r\n  <CheckSumm>E0</CheckSumm>\r\n"
         "  <CommandHumanName>" + A(u8"Установка даты и времени ККМ [0xA3]") +
         "</CommandHumanName>\r\n" + kBroken + kEnd},
    // Not broken: the checksum is never checked.
    {"WrongChecksum", STX "PONE1" "09" ETX "ZZ",
     Header("9") + "  <CheckSumm>ZZ</CheckSumm>\r\n  <CommandHumanName>" +
         A(u8"Активация ЭКЛЗ [0x09]") + "</CommandHumanName>\r\n" + kEnd},
    // An ETX inside a field ends the frame there; the rest waits as noise.
    {"EtxInsideField", STX "PONE1" "21" "Pri" ETX "nt" FS "0" FS ETX "44",
     Header("33") + "  <Customtext>Pri</Customtext>\r\n  <Atribut></Atribut>\r\n"
         "  <CheckSumm>nt</CheckSumm>\r\n  <CommandHumanName>" + A(u8"Печать текста [0x21]") +
         "</CommandHumanName>\r\n" + kEnd},
    // A frame without its ETX is dropped when the next STX starts a frame.
    {"MissingEtx", STX "PONE1" "80" STX "PONE1" "09" ETX "59",
     Header("9") + "  <CheckSumm>59</CheckSumm>\r\n  <CommandHumanName>" +
         A(u8"Активация ЭКЛЗ [0x09]") + "</CommandHumanName>\r\n" + kEnd},
    // More fields than the layout: the byte after the last field read is
    // taken as ETX, the next two as the checksum.
    {"OverLong", STX "PONE1" "80" "extra" FS "more" ETX "00",
     Header("128") + "  <CheckSumm>xt</CheckSumm>\r\n  <CommandHumanName>" +
         A(u8"Открыть денежный ящик [0x80]") + "</CommandHumanName>\r\n" + kEnd},
    // A fixed-width error code with nothing behind it.
    {"CutShortInFields", STX "PONE1" "A6" "0" ETX "00",
     Header("166") + "  <ErrorCode>0\x03</ErrorCode>\r\n  <SerianNumber>00</SerianNumber>\r\n"
         "  <CheckSumm></CheckSumm>\r\n  <CommandHumanName>" +
         A(u8"Получить серийный номер ККМ [0xA6]") + "</CommandHumanName>\r\n" + kEnd},
};

// Names each instance after its case, so a failure shows which bad packet it was.
INSTANTIATE_TEST_SUITE_P(All, BadPackets, ::testing::ValuesIn(kBadCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Codes absent from the table give the header and end tag only. They get no fields, checksum, name
// or PacketBroken line, even though a field list follows the code, and the open receipt is left
// alone.
TEST(DecodeFiskPacket, UnknownCodesGiveTheHeaderOnly) {
  for (unsigned code = 0; code < 256; ++code) {
    if (FiskCommandTable::Find(code) != nullptr) continue;
    char hex[3];
    std::snprintf(hex, sizeof(hex), "%02X", code);
    FiskProbe f;
    f.m_receipt.isOpen = true;
    const std::string block = f.Decode(FiskProbe::Packet(hex, "1" FS "2" FS));
    EXPECT_EQ(block, Header(std::to_string(code).c_str()) + kEnd) << hex;
    EXPECT_TRUE(f.m_receipt.isOpen);
  }
}

TEST(DecodeFiskPacket, ReadsOnlyTheBytesItIsGiven) {
  // The length stops the decoder inside the password.
  const std::string packet = STX "PONE1" "80" ETX "41";
  FiskProbe f;
  // With a length of 3 the decoder sees only STX, 'P' and 'O'. The password stops at "PO" and the
  // block is marked broken, although the buffer holds the whole frame.
  EXPECT_EQ(f.DecodeFiskPacket(packet.data(), 3),
            "<TransactionBlock>\r\n  <Password>PO</Password>\r\n  <CommandId></CommandId>\r\n"
            "  <FunctionNumber>0</FunctionNumber>\r\n" + std::string(kBroken) + kEnd);
}

// The last line before the end tag of each block of `stream`.
std::vector<std::string> SumsLines(const std::string& stream, FiskProbe& f) {
  // f is the caller's probe, so its receipt can be checked afterwards.
  f.Feed(stream);
  std::vector<std::string> sums;
  for (const std::string& block : f.Blocks()) {
    // end is the CRLF that closes the last element line, just before the end tag.
    const size_t end = block.rfind("\r\n");
    // Searching back from end - 1 finds the CRLF before that line; + 2 steps over it to the line's
    // start.
    const size_t begin = block.rfind("\r\n", end - 1) + 2;
    const std::string line = block.substr(begin, end - begin);
    // Only sums lines such as LastSumm and TotalSumm are kept. Any other last line, such as
    // CommandHumanName or FunctionNumber, gives "", so each block still has one entry.
    sums.push_back(line.find("Summ>") != std::string::npos ? line : "");
  }
  return sums;
}

std::string Item(const char* count, const char* cost) {
  // Add-item packet: name X, Artikul 1, the given count and cost, department 1, tax id 1.
  return FiskProbe::Packet("30", std::string("X" FS "1" FS) + count + FS + cost + FS "1" FS "1" FS);
}

// Document type 1 leaves the receipt alone. Any other value opens it, and a non-number reads as 0.
// While a receipt is open, type 1 changes nothing, not even when fields are missing.
TEST(ReceiptOperations, OpenDocumentType) {
  FiskProbe f;
  f.Feed(FiskProbe::Packet("20", "1" FS "1" FS "A" FS "1" FS));  // type 1: nothing changes
  EXPECT_FALSE(f.m_receipt.isOpen);
  f.Feed(FiskProbe::Packet("20", "x" FS "1" FS "A" FS "1" FS));  // not a number: 0, opens
  EXPECT_TRUE(f.m_receipt.isOpen);
  f.m_receipt.last = 5;
  f.Feed(FiskProbe::Packet("20", "1" FS));  // type 1 again: the receipt stays as it is
  EXPECT_DOUBLE_EQ(f.m_receipt.last, 5);
}

// Each case lists one entry per block from SumsLines. Counts are used in full (1.5 x 10 = 15.00),
// a non-number counts as 0, and a void prints its amount negated.
TEST(ReceiptOperations, AmountsAndSumsLines) {
  const std::string open = FiskProbe::Packet("20", "2" FS);
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> sums;
  };
  // Both percent discounts take 10 % of the item's 5.50, giving 4.95 and then 4.40, not 4.46. Two
  // 0.004 discounts leave 4.996, printed 5.00, then 4.992, printed 4.99. After a subtotal, an item
  // or markup prints LastSumm 0.00. The markup of 3 still lifts 20 to a total of 23, while the
  // 4.00 item adds nothing. Cancel (0x23) and postpone (0x27) close the receipt, so items and the
  // close print no sums until a new open.
  const Case cases[] = {
      {"FractionalCountCountsInFull", open + Item("1.5", "10"),
       {"", "  <LastSumm>15.00</LastSumm>"}},
      {"NonNumericAmountsCountAsZero", open + Item("abc", "10.00"),
       {"", "  <LastSumm>0.00</LastSumm>"}},
      {"VoidIsANegativeItem", open + Item("2", "10") + FiskProbe::Packet("31", "X" FS "1" FS "2" FS "10" FS "1" FS),
       {"", "  <LastSumm>20.00</LastSumm>", "  <LastSumm>-20.00</LastSumm>"}},
      {"PercentDiscountTwiceTakesTheSameBase",
       open + Item("1", "5.50") + FiskProbe::Packet("32", "%" FS "D" FS "10" FS) +
           FiskProbe::Packet("32", "%" FS "D" FS "10" FS),
       {"", "  <LastSumm>5.50</LastSumm>", "  <LastSumm>4.95</LastSumm>", "  <LastSumm>4.40</LastSumm>"}},
      {"AmountDiscountIsNotRounded",
       open + Item("1", "5") + FiskProbe::Packet("32", "0" FS "D" FS "0.004" FS) +
           FiskProbe::Packet("32", "0" FS "D" FS "0.004" FS),
       {"", "  <LastSumm>5.00</LastSumm>", "  <LastSumm>5.00</LastSumm>", "  <LastSumm>4.99</LastSumm>"}},
      {"MarkupAfterSubtotalRaisesTheTotal",
       open + Item("2", "10") + FiskProbe::Packet("34", "00" FS) +
           FiskProbe::Packet("33", "0" FS "M" FS "3" FS) + FiskProbe::Packet("22", "" FS),
       {"", "  <LastSumm>20.00</LastSumm>", "", "  <LastSumm>0.00</LastSumm>",
        "  <TotalSumm>23.00</TotalSumm>"}},
      {"ItemAfterSubtotalIsNotCounted",
       open + Item("1", "3") + FiskProbe::Packet("34", "00" FS) + Item("1", "4") +
           FiskProbe::Packet("22", "" FS),
       {"", "  <LastSumm>3.00</LastSumm>", "", "  <LastSumm>0.00</LastSumm>",
        "  <TotalSumm>3.00</TotalSumm>"}},
      {"NothingOpenNoSums",
       Item("1", "3") + FiskProbe::Packet("32", "%" FS "D" FS "10" FS) + FiskProbe::Packet("22", "" FS),
       {"", "", ""}},
      {"CancelAndPostponeReset",
       open + Item("1", "3") + FiskProbe::Packet("23", "00") + Item("1", "4") + open +
           Item("1", "5") + FiskProbe::Packet("27", "x" FS) + FiskProbe::Packet("22", "" FS),
       {"", "  <LastSumm>3.00</LastSumm>", "", "", "", "  <LastSumm>5.00</LastSumm>", "", ""}},
  };
  // A new probe for each case, so no receipt carries over between cases.
  for (const Case& c : cases) {
    FiskProbe f;
    EXPECT_EQ(SumsLines(c.stream, f), c.sums) << c.name;
  }
}

// Random well-formed packets of every command, with values free of markup
// characters (ASCII and Cyrillic register text), give blocks that libxml2
// reads as documents with one element per line.
TEST(DecodeFiskPacket, BlocksOfWellFormedPacketsParseAsXml) {
  // The alphabet has no <, > or &, so values need no escaping. Drawing modulo sizeof - 1 leaves
  // out the final NUL.
  static const char kAlphabet[] = "ABCXYZabcxyz0123456789 .,:;-+%/()#\x80\x81\x8F\xA0\xAF\xE0\xEF\xF1";
  // The fixed seed gives the same packets on every run.
  std::mt19937 rng(36);
  auto value = [&] {
    std::string v;
    // Each value is 0 to 11 characters long, so empty fields are covered too.
    for (size_t n = rng() % 12; n > 0; --n) v += kAlphabet[rng() % (sizeof(kAlphabet) - 1)];
    return v;
  };
  // One probe for all packets, so receipt state carries from one packet to the next, as in a real
  // feed.
  FiskProbe f;
  for (int round = 0; round < 20; ++round) {
    for (const FiskCommand& row : FiskCommandTable::Rows()) {
      char code[3];
      std::snprintf(code, sizeof(code), "%02X", row.code);
      std::string data;
      for (const FiskFieldSpec& spec : row.fields) {
        // kNone ends the used part of the field list.
        if (spec.kind == FiskFieldKind::kNone) break;
        // Error fields are fixed width, two hex digits with no separator; every other field ends
        // with FS.
        data += spec.kind == FiskFieldKind::kError ? "0A" : value() + FS;
      }
      // Clearing earlier outputs leaves only this packet's block in Blocks.
      f.ClearOutputs();
      f.Feed(FiskProbe::Packet(code, data));
      ASSERT_EQ(f.Blocks().size(), 1u);
      const std::string block = f.Blocks().front();
      std::vector<std::string> children;
      ASSERT_TRUE(FiskProbe::ParsesAsXml(block, &children)) << block;
      // Every line but the end tag line ends in '\n', so the count is the start tag line plus one
      // line per child element.
      const size_t lines = static_cast<size_t>(std::count(block.begin(), block.end(), '\n'));
      EXPECT_EQ(children.size(), lines - 1) << block;  // all but the start tag line
    }
  }
}

}  // namespace
