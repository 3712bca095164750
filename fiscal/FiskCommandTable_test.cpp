// Every command code of the table, one packet each, decoded through the
// model-36 feed: the expected blocks are written out line by line, with the
// command names given here in UTF-8 and converted to the code page of the
// output, so a wrong byte in a stored name shows.
#include "fiscal/FiskCommandTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fiscal/FiskProbe.h"

namespace {

// Appended after each variable-length field of a body by literal concatenation. The two-character
// ErrorCode fields and a few final fields, such as the second Text1 of 0x81 and the SerianNumber
// of 0xE0, are written without one.
#define FS "\x1C"

// How much of the block follows the FunctionNumber line: kRead gives the element lines and the
// checksum once, kNone gives neither, and kRepeated gives both twice, after the row flags
// kNoTrailer and kRepeatsFields.
enum class Trailer { kRead, kNone, kRepeated };

struct CommandCase {
  // Two hex digits. "6b" and "e3" are lower case, and their FunctionNumber lines, 107 and 227,
  // show that the code is read in either case.
  const char* code;     // as the packet carries it
  const char* decimal;  // as the FunctionNumber line shows it
  // Packet puts this after "PONE1" and the code. An Err field is two bare characters with no FS,
  // so "00" "24.95" FS reads as ErrorCode 00 and then Summa 24.95.
  std::string body;  // the data fields, FS after each variable one
  // The texts as the decoder rewrites them: dates as "31.12.24", times as "23:59:59", and number
  // fields with the row's decimals. So Cost "10" becomes "10.00" and Count "2.000" becomes "2",
  // while DiscountSumm "10" stays as read.
  std::string elements;  // the data fields' element lines
  std::u8string_view name;
  Trailer trailer = Trailer::kRead;
};

// gtest prints a parameter through this overload, so a failure names the code instead of dumping
// the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << "code " << c.code; }

// The whole block for `c`, the name in the code page that `encode` gives.
std::string Expected(const CommandCase& c, const std::string& packet,
                     std::string (*encode)(std::u8string_view)) {
  // The checksum is the packet's last two characters, after ETX, so it is taken from the built
  // packet and not computed again here.
  const std::string checksum = "  <CheckSumm>" + packet.substr(packet.size() - 2) + "</CheckSumm>\r\n";
  // PONE and CommandId 1 come from the "PONE1" prefix that Packet puts before every code.
  std::string block = "<TransactionBlock>\r\n"
                      "  <Password>PONE</Password>\r\n"
                      "  <CommandId>1</CommandId>\r\n"
                      "  <FunctionNumber>" + std::string(c.decimal) + "</FunctionNumber>\r\n";
  // A kNone case writes no element lines even when its body has data, as the 0xE1 case with
  // "ignored" shows.
  if (c.trailer != Trailer::kNone) block += c.elements + checksum;
  // kRepeated writes the element lines and the checksum a second time; only the 0xA3 case expects
  // this.
  if (c.trailer == Trailer::kRepeated) block += c.elements + checksum;
  // The name follows the fields. encode picks its code page: code page 866 for Decode,
  // Windows-1251 for the feed's blocks.
  block += "  <CommandHumanName>" + encode(c.name) + "</CommandHumanName>\r\n";
  return block + "</TransactionBlock>";
}

// Built once on the first call and shared by ValuesIn and the coverage test, with one case per
// code.
const std::vector<CommandCase>& Cases() {
  static const std::vector<CommandCase> cases = {
      {"00", "0", "311224" FS "235959" FS,
       "  <Date>31.12.24</Date>\r\n  <Time>23:59:59</Time>\r\n", u8"Инициализация ККМ [0x00]"},
      {"08", "8", "0000" FS "1234567" FS "7701234567" FS "1111" FS,
       "  <InspectorPSWD>0000</InspectorPSWD>\r\n  <KkmNumber>1234567</KkmNumber>\r\n"
       "  <UserInn>7701234567</UserInn>\r\n  <InspectorNewPSWD>1111</InspectorNewPSWD>\r\n",
       u8"Фискализация/Перерегистрация [0x08]"},
      {"09", "9", "", "", u8"Активация ЭКЛЗ [0x09]"},
      {"0A", "10", "", "", u8"Закрытие архива ЭКЛЗ [0x0A]"},
      {"20", "32", "2" FS "1" FS "Ivanova" FS "15" FS,
       "  <DocumentType>2</DocumentType>\r\n  <DepartmentNumber>1</DepartmentNumber>\r\n"
       "  <OperatorName>Ivanova</OperatorName>\r\n  <DocumentNumber>15</DocumentNumber>\r\n",
       u8"Открыть документ [0x20]"},
      {"21", "33", "Thank you" FS "0" FS,
       "  <Customtext>Thank you</Customtext>\r\n  <Atribut>0</Atribut>\r\n", u8"Печать текста [0x21]"},
      {"22", "34", "Bye" FS, "  <Customtext>Bye</Customtext>\r\n", u8"[0x22]"},
      {"23", "35", "00", "  <ErrorCode>00</ErrorCode>\r\n", u8"Аннулировать документ [0x23]"},
      {"24", "36", "4607001234567" FS "2" FS "80" FS "13" FS "4607001234567" FS,
       "  <ShtrihCodeNumeric>4607001234567</ShtrihCodeNumeric>\r\n  <Width>2</Width>\r\n"
       "  <Height>80</Height>\r\n  <ShtrihType>13</ShtrihType>\r\n"
       "  <ShtrihCode>4607001234567</ShtrihCode>\r\n",
       u8"Печатать штрих-код [0x24]"},
      {"25", "37", "", "", u8"Отрезание чека с печатью заголовка чека [0x25]"},
      {"27", "39", "later" FS, "  <Customtext>later</Customtext>\r\n", u8"Отложить чек [0x27]"},
      {"30", "48", "Milk" FS "A1" FS "2.000" FS "10.00" FS "1" FS "2" FS,
       "  <ProductName>Milk</ProductName>\r\n  <Artikul>A1</Artikul>\r\n  <Count>2</Count>\r\n"
       "  <Cost>10.00</Cost>\r\n  <DepartmentNumber>1</DepartmentNumber>\r\n"
       "  <StavkaNalogaId>2</StavkaNalogaId>\r\n",
       u8"Добавить товарную позицию [0x30]"},
      {"31", "49", "Milk" FS "A1" FS "1" FS "10" FS "1" FS,
       "  <ProductName>Milk</ProductName>\r\n  <Artikul>A1</Artikul>\r\n  <Count>1</Count>\r\n"
       "  <Cost>10.00</Cost>\r\n  <DepartmentNumber>1</DepartmentNumber>\r\n",
       u8"Сторнировать товарную позицию [0x31]"},
      {"32", "50", "%" FS "Card" FS "10" FS,
       "  <DiscountType>%</DiscountType>\r\n  <DiscountName>Card</DiscountName>\r\n"
       "  <DiscountSumm>10</DiscountSumm>\r\n",
       u8"Скидка на товар/чек [0x32]"},
      {"33", "51", "0" FS "Service" FS "3" FS,
       "  <DiscountType>0</DiscountType>\r\n  <DiscountName>Service</DiscountName>\r\n"
       "  <DiscountSumm>3</DiscountSumm>\r\n",
       u8"Наценка на товар/чек [0x33]"},
      {"34", "52", "00" "24.95" FS, "  <ErrorCode>00</ErrorCode>\r\n  <Summa>24.95</Summa>\r\n",
       u8"Подитог [0x34]"},
      {"35", "53", "1" FS "30" FS "Cash" FS,
       "  <Code>1</Code>\r\n  <Summa>30.00</Summa>\r\n  <Customtext>Cash</Customtext>\r\n",
       u8"Оплата [0x35]"},
      {"36", "54", "Float" FS "1000.5" FS, "  <BondName>Float</BondName>\r\n  <Summa>1000.50</Summa>\r\n",
       u8"Внесение / изъятие суммы [0x36]"},
      {"37", "55", "1" FS "2.5" FS, "  <Number>1</Number>\r\n  <Summa>2.50</Summa>\r\n",
       u8"Установить сумму налога [0x37]"},
      {"60", "96", "Petrov" FS, "  <OperatorName>Petrov</OperatorName>\r\n",
       u8"Распечатать отчет без гашения (X-отчет) [0x60]"},
      {"61", "97", "Petrov" FS, "  <OperatorName>Petrov</OperatorName>\r\n",
       u8"Распечатать отчет с гашением (Z-отчет) [0x61]"},
      {"62", "98", "1" FS "10" FS "20" FS "0000" FS,
       "  <ReportType>1</ReportType>\r\n  <StartSmena>10</StartSmena>\r\n  <EndSmena>20</EndSmena>\r\n"
       "  <InspectorPSWD>0000</InspectorPSWD>\r\n",
       u8"Распечатать отчет по сменам [0x62]"},
      {"63", "99", "1" FS "010124" FS "311224" FS "0000" FS,
       "  <ReportType>1</ReportType>\r\n  <StartDate>01.01.24</StartDate>\r\n"
       "  <StopDate>31.12.24</StopDate>\r\n  <InspectorPSWD>0000</InspectorPSWD>\r\n",
       u8"Распечатать фискальный отчет по датам [0x63]"},
      {"64", "100", "12" FS, "  <SmendaNumber>12</SmendaNumber>\r\n",
       u8"Распечатать электронный журнал из ЭКЛЗ [0x64]"},
      {"65", "101", "345" FS, "  <KpkNumber>345</KpkNumber>\r\n",
       u8"Распечатать документ из ЭКЛЗ [0x65]"},
      {"66", "102", "0" FS "1" FS "5" FS,
       "  <ReportType>0</ReportType>\r\n  <StartSmena>1</StartSmena>\r\n  <EndSmena>5</EndSmena>\r\n",
       u8"Распечатать отчет по сменам из ЭКЛЗ [0x66]"},
      {"67", "103", "0" FS "010124" FS "311224" FS,
       "  <ReportType>0</ReportType>\r\n  <StartDate>01.01.24</StartDate>\r\n"
       "  <StopDate>31.12.24</StopDate>\r\n",
       u8"Распечатать отчет по датам из ЭКЛЗ [0x67]"},
      {"68", "104", "00", "  <ErrorCode>00</ErrorCode>\r\n",
       u8"Распечатать отчет по активизации ЭКЛЗ [0x68]"},
      {"69", "105", "12" FS, "  <SmendaNumber>12</SmendaNumber>\r\n",
       u8"Распечатать отчет по смене из ЭКЛЗ [0x69]"},
      {"6A", "106", "", "", u8"Аварийное закрытие смены [0x70]"},
      {"6b", "107", "9600" FS, "  <Speed>9600</Speed>\r\n", u8"Установить скорость обмена [0x71]"},
      {"80", "128", "", "", u8"Открыть денежный ящик [0x80]"},
      {"81", "129", "Hello" FS "Total 12.50",
       "  <Text1>Hello</Text1>\r\n  <Text1>Total 12.50</Text1>\r\n",
       u8"Вывести текст на дисплей покупателя [0x81]"},
      {"A0", "160", "00" "1" FS "2" FS "3" FS,
       "  <ErrorCode>00</ErrorCode>\r\n  <Status1>1</Status1>\r\n  <Status2>2</Status2>\r\n"
       "  <Status3>3</Status3>\r\n",
       u8"Запрос статуса состояния ККМ [0xA0]"},
      {"A1", "161", "1" FS "2" FS, "  <Row>1</Row>\r\n  <Column>2</Column>\r\n",
       u8"Чтение параметра конфигурации ККМ [0xA1]"},
      {"A2", "162", "1" FS "2" FS "On" FS, "  <Row>1</Row>\r\n  <Column>2</Column>\r\n  <Value>On</Value>\r\n",
       u8"Запись нового значения параметра конфигурации ККМ [0xA2]"},
      {"A3", "163", "311224" FS "235959" FS,
       "  <Date>31.12.24</Date>\r\n  <Time>23:59:59</Time>\r\n",
       u8"Установка даты и времени ККМ [0xA3]", Trailer::kRepeated},
      {"A4", "164", "", "", u8"Получить статус ЭКЛЗ [0xA4]"},
      {"A5", "165", "1" FS, "  <QueryType>1</QueryType>\r\n", u8"Получить статус смены [0xA5]"},
      {"A6", "166", "00" "SN123" FS,
       "  <ErrorCode>00</ErrorCode>\r\n  <SerianNumber>SN123</SerianNumber>\r\n",
       u8"Получить серийный номер ККМ [0xA6]"},
      {"A7", "167", "00" "311224" FS "120000" FS,
       "  <ErrorCode>00</ErrorCode>\r\n  <Date>31.12.24</Date>\r\n  <Time>12:00:00</Time>\r\n",
       u8"Получить дату и время ККМ [0xA7]"},
      {"A8", "168", "00" "1" FS, "  <ErrorCode>00</ErrorCode>\r\n  <Status>1</Status>\r\n",
       u8"Получить статус денежного ящика [0xA8]"},
      {"E0", "224", "311224" FS "120000" FS "SN123",
       "  <Date>31.12.24</Date>\r\n  <Time>12:00:00</Time>\r\n  <SerianNumber>SN123</SerianNumber>\r\n",
       u8"Инсталляция ККМ [0xE0]"},
      {"E1", "225", "ignored" FS, "", u8"Чтение блока памяти ККМ [0xE1]", Trailer::kNone},
      {"E2", "226", "", "", u8"Программировать логотип [0xE2]", Trailer::kNone},
      {"e3", "227", "", "", u8"Удалить логотип [0xE3]", Trailer::kNone},
  };
  return cases;
}

class EveryCommand : public ::testing::TestWithParam<CommandCase> {};

// Each case is checked twice, through DecodeFiskPacket directly and through the model-36 feed; the
// two expected blocks differ only in the name's code page.
TEST_P(EveryCommand, DecodesToItsBlock) {
  const CommandCase& c = GetParam();
  const std::string packet = FiskProbe::Packet(c.code, c.body);

  FiskProbe direct;
  EXPECT_EQ(direct.Decode(packet), Expected(c, packet, &FiskProbe::Oem));

  FiskProbe feed;
  feed.Feed(packet);
  // The feed must give exactly one block, the same text with the name in ANSI.
  EXPECT_EQ(feed.Blocks(), std::vector<std::string>{Expected(c, packet, &FiskProbe::Ansi)});
  // An empty m_frame shows that the feed took the whole packet and keeps no partial frame for a
  // later call.
  EXPECT_TRUE(feed.m_frame.empty());
}

// Test names become "code" plus the code as written, such as code6b; they stay distinct because
// every case has its own code.
INSTANTIATE_TEST_SUITE_P(Table, EveryCommand, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string("code") + p.param.code; });

TEST(FiskCommandTable, CasesCoverEveryRow) {
  std::set<long> covered;
  // Codes are parsed in base 16, so "6b" and "e3" count for the rows 0x6B and 0xE3.
  for (const CommandCase& c : Cases()) covered.insert(std::stol(c.code, nullptr, 16));
  // ASSERT stops the test here when the table does not have 46 rows, before the row-by-row checks.
  ASSERT_EQ(FiskCommandTable::Rows().size(), 46u);
  for (const FiskCommand& row : FiskCommandTable::Rows()) {
    EXPECT_TRUE(covered.count(row.code)) << "code " << int{row.code};
    // Find must return the row inside Rows itself, compared by address, not a copy with equal
    // fields.
    EXPECT_EQ(FiskCommandTable::Find(row.code), &row);
  }
}

TEST(FiskCommandTable, NamesFitTheirBoundsAndEndInTheirBracket) {
  for (const FiskCommand& row : FiskCommandTable::Rows()) {
    const std::string name = row.humanName;
    // The bound is in bytes of the stored Windows-1251 text, which takes one byte per Cyrillic
    // letter, so a name of 56 letters fits.
    EXPECT_LE(name.size(), 56u);
    EXPECT_EQ(name.back(), ']');
  }
  // 0x01 lies between known codes. 0x100 does not fit the unsigned char code of a row, so Find
  // must not match it to row 0x00.
  EXPECT_EQ(FiskCommandTable::Find(0x01), nullptr);
  EXPECT_EQ(FiskCommandTable::Find(0x100), nullptr);
}

}  // namespace
