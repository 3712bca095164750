// The Cash event-log feed (PosType 9): event names, captions, field
// positions, FIT records, bad records, and the record splitter.
//
// Expected Russian text is written here in UTF-8 and turned into
// Windows-1251 (or 866) with iconv, so the engine's escaped bytes are
// checked against an independent spelling.
#include <gtest/gtest.h>
#include <iconv.h>

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/FeedCase.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Every FeedCase in this file goes through model 9, the feed that decodes the Cash event-log
// records checked here.
constexpr PosType kCash = 9;

// Converts UTF-8 text to the named charset in a single iconv call. The output buffer is the
// input's size, which is enough because CP1251 and CP866 use one byte for each character that
// UTF-8 spells with one or more. A missing converter fails the test and yields an empty string.
std::string Encode(const char* charset, const std::string& utf8) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "no iconv for " << charset;
    return {};
  }
  // iconv advances mutable char pointers, so the input is copied into a local string first.
  std::string in = utf8;
  std::string out(in.size(), '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t src_left = in.size();
  size_t dst_left = out.size();
  // iconv moves src and dst forward and counts down src_left and dst_left; it returns (size_t)-1
  // on an unconvertible or incomplete sequence.
  const size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  // The descriptor is closed before rc is checked, so a failed conversion still releases it.
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<size_t>(-1)) << utf8;
  // Only the bytes actually written are kept. For example, "Иванов" is 12 UTF-8 bytes: after
  // conversion dst_left is 6, so out shrinks to its 6 single-byte letters.
  out.resize(out.size() - dst_left);
  return out;
}
std::string Win(const std::string& utf8) { return Encode("CP1251", utf8); }
// CP866 builds raw field text as a FIT record carries it, and the FIT cases expect the engine to
// turn it into CP1251.
std::string Oem(const std::string& utf8) { return Encode("CP866", utf8); }

// A record with the given fields set and all others empty, ended by CR LF.
std::string Rec(std::initializer_list<std::pair<int, std::string>> set) {
  // The map orders the fields by index. It must not be empty, because the loop bound reads its
  // largest index.
  std::map<int, std::string> fields(set.begin(), set.end());
  std::string out;
  // fields[i] inserts an empty string for each index not given. For example, Rec({{1, "1003"}, {8,
  // "Petrov"}}) gives ";1003" followed by seven ';' and "Petrov", then CR LF.
  for (int i = 0; i <= fields.rbegin()->first; ++i) {
    if (i) out += ';';
    out += fields[i];
  }
  return out + "\r\n";
}

// The event names as the log's documentation spells them.
const std::vector<std::pair<std::string, std::string>>& Names() {
  // The codes are the text of field 1 of a record. The table is built once and searched linearly
  // by Name.
  static const std::vector<std::pair<std::string, std::string>> names = {
      {"1000", "Начало авторизации"},
      {"1001", "Авторизация пользователя"},
      {"1003", "Разрегистрация пользователя"},
      {"2000", "Начало документа"},
      {"2001", "Конец документа"},
      {"2002", "Добавление товара в чек"},
      {"2003", "Изменение количества товара (коррекция)"},
      {"2004", "Начало изменения количества товара (коррекция)"},
      {"2006", "Удаление товара из чека"},
      {"2009", "Изменение цены товара из чека"},
      {"2012", "Назначение скидки на товар"},
      {"2014", "Начало аннуляции"},
      {"2015", "Аннулирование чека"},
      {"2018", "Предварительный итог"},
      {"2021", "Расчет"},
      {"2022", "Продажа"},
      {"2024", "Оплата"},
      {"2025", "Печать документа"},
      {"2027", "Назначение скидки на чек"},
      {"3000", "Открыт кассовый ящик"},
      {"3001", "Изъятие денег из кассы (инкассация)"},
      {"3002", "Внесение денег в кассу"},
      {"3003", "Начало изъятия денег из кассы"},
      {"3004", "Начало внесения денег в кассу"},
      {"4002", "Возврат по чеку"},
      {"5000", "Регистрация карты"},
      {"5001", "Разрегистрация карты"},
      {"6000", "Контроль кассы"},
      {"7000", "Состояние активности на кассовом узле"},
      {"9000", "Свободный формат"},
      {"9001", "Печать строки"},
  };
  return names;
}

// Returns the CP1251 name the engine is expected to print for a code. An unlisted code fails the
// test and returns an empty string.
std::string Name(const std::string& code) {
  for (const auto& [c, name] : Names()) {
    if (c == code) return Win(name);
  }
  ADD_FAILURE() << "no name for " << code;
  return {};
}

// Exposes the protected splitter and name table to the tests below, and calls Init in its
// constructor so each object starts from the state Init sets.
class CashFilter : public CollectingFilter {
 public:
  CashFilter() { Init(); }
  using CFilter::SplitFields;
  using CFilter::m_eventNames;
};

TEST(EventNameTable, ConstructorLoadsEveryName) {
  CashFilter f;
  std::map<std::string, std::string> expected;
  for (const auto& [code, name] : Names()) expected[code] = Win(name);
  // Map equality compares every pair, so this fails on a missing, extra or differently spelled
  // name among the 31 codes.
  EXPECT_EQ(f.m_eventNames, expected);
}

// One test per FeedCase; the suites below differ only in their case lists.
class CashRecords : public ::testing::TestWithParam<FeedCase> {};

TEST_P(CashRecords, OutputsLines) { ExpectFeedCase(GetParam()); }

// Kept in UTF-8 and wrapped in Win or Oem at each use, so the same name can be checked in either
// encoding.
const std::string kIvanov = "Иванов";

// The field positions read from these cases are as follows. The cashier is in field 8, captioned
// with no blank after the colon. Totals and discounts are in 12 and 13 for 2015, 2018, 2021 and
// 2024, and one later for 2022. Items start at 13 for 2002 and 2009 and at 14 for 4002. Payment
// adds 17 and 18. Missing fields still print their captions. For 2000 the number and cashier lines
// come before the name. A bare CR also ends a record.
INSTANTIATE_TEST_SUITE_P(
    Events, CashRecords,
    ::testing::Values(
        FeedCase{"StartOfAuthorisation", kCash, {";1000\r\n"}, {Name("1000")}},
        FeedCase{"DocumentNumberAndCashierBeforeName", kCash,
                 {Rec({{1, "2000"}, {8, Win(kIvanov)}, {11, "42"}})},
                 {Win("Документ №:42"), Win("Кассир : Иванов"), Name("2000")}},
        FeedCase{"LoginWithTwoFields", kCash, {";1001\r"}, {Name("1001"), Win("Кассир :")}},
        FeedCase{"Logout", kCash, {Rec({{1, "1003"}, {8, "Petrov"}})},
                 {Name("1003"), Win("Кассир :Petrov")}},
        FeedCase{"CancelledTotalHasMinus", kCash, {Rec({{1, "2015"}, {12, "10.00"}, {13, "1.50"}})},
                 {Name("2015"), Win("   Всего : -10.00"), Win("   Скидка : 1.50")}},
        FeedCase{"CancelledEmptyTotal", kCash, {";2015\r\n"},
                 {Name("2015"), Win("   Всего : -"), Win("   Скидка :")}},
        FeedCase{"ItemFrom13", kCash,
                 {Rec({{1, "2002"}, {12, "-"}, {13, "460"}, {14, "77"}, {15, "Milk"}, {16, "1.20"},
                       {17, "2"}, {18, "2.40"}, {19, "extra"}})},
                 {Name("2002"), Win("   Штрих-код : 460"), Win("   Код товара : 77"),
                  Win("   Товар : Milk"), Win("   Цена : 1.20"), Win("   Колво : 2"),
                  Win("   Сумма по товару : 2.40")}},
        FeedCase{"PriceChangeItem", kCash, {Rec({{1, "2009"}, {15, "Tea"}})},
                 {Name("2009"), Win("   Штрих-код :"), Win("   Код товара :"), Win("   Товар : Tea"),
                  Win("   Цена :"), Win("   Колво :"), Win("   Сумма по товару :")}},
        FeedCase{"ReturnItemFrom14", kCash,
                 {Rec({{1, "4002"}, {13, "skip"}, {14, "460"}, {15, "77"}, {16, "Milk"}, {17, "1.20"},
                       {18, "2"}, {19, "2.40"}})},
                 {Name("4002"), Win("   Штрих-код : 460"), Win("   Код товара : 77"),
                  Win("   Товар : Milk"), Win("   Цена : 1.20"), Win("   Колво : 2"),
                  Win("   Сумма по товару : 2.40")}},
        FeedCase{"Subtotal", kCash, {Rec({{1, "2018"}, {12, "100"}, {13, "5"}})},
                 {Name("2018"), Win("   Всего : 100"), Win("   Скидка : 5")}},
        FeedCase{"Settlement", kCash, {Rec({{1, "2021"}, {12, "100"}, {13, "5"}})},
                 {Name("2021"), Win("   Всего : 100"), Win("   Скидка : 5")}},
        FeedCase{"SaleTotalFrom13", kCash, {Rec({{1, "2022"}, {12, "x"}, {13, "100"}, {14, "5"}})},
                 {Name("2022"), Win("   Всего : 100"), Win("   Скидка : 5")}},
        FeedCase{"Payment", kCash,
                 {Rec({{1, "2024"}, {12, "100"}, {13, "5"}, {16, "x"}, {17, "200"}, {18, "105"}})},
                 {Name("2024"), Win("   Всего : 100"), Win("   Скидка : 5"), Win("   Получено : 200"),
                  Win("   Сдача : 105")}},
        FeedCase{"ReceiptDiscount", kCash, {Rec({{1, "2027"}, {13, "x"}, {15, "7"}})},
                 {Name("2027"), Win("   Скидка : 7")}},
        FeedCase{"CashInTotalFrom13", kCash, {Rec({{1, "3002"}, {12, "x"}, {13, "500"}})},
                 {Name("3002"), Win("   Всего : 500")}},
        FeedCase{"CardRegistered", kCash, {Rec({{1, "5000"}, {14, "1234"}, {15, "Owner"}})},
                 {Name("5000"), Win("   Номер карты : 1234"), Win("   Владелец : Owner")}},
        FeedCase{"CardDeregistered", kCash, {Rec({{1, "5001"}, {14, "1234"}, {15, "Owner"}})},
                 {Name("5001"), Win("   Номер карты : 1234"), Win("   Владелец : Owner")}}),
    FeedCaseName);

// For these codes only the name is printed: the "a" in field 8 and "b" in field 12 are not, so no
// cashier or total caption is attached.
INSTANTIATE_TEST_SUITE_P(
    NameOnly, CashRecords,
    ::testing::Values(
        FeedCase{"C1000", kCash, {Rec({{1, "1000"}, {8, "a"}, {12, "b"}})}, {Name("1000")}},
        FeedCase{"C2001", kCash, {Rec({{1, "2001"}, {8, "a"}, {12, "b"}})}, {Name("2001")}},
        FeedCase{"C2012", kCash, {Rec({{1, "2012"}, {8, "a"}, {12, "b"}})}, {Name("2012")}},
        FeedCase{"C2014", kCash, {Rec({{1, "2014"}, {8, "a"}, {12, "b"}})}, {Name("2014")}},
        FeedCase{"C2025", kCash, {Rec({{1, "2025"}, {8, "a"}, {12, "b"}})}, {Name("2025")}},
        FeedCase{"C3000", kCash, {Rec({{1, "3000"}, {8, "a"}, {12, "b"}})}, {Name("3000")}},
        FeedCase{"C3001", kCash, {Rec({{1, "3001"}, {8, "a"}, {12, "b"}})}, {Name("3001")}},
        FeedCase{"C3003", kCash, {Rec({{1, "3003"}, {8, "a"}, {12, "b"}})}, {Name("3003")}},
        FeedCase{"C3004", kCash, {Rec({{1, "3004"}, {8, "a"}, {12, "b"}})}, {Name("3004")}},
        FeedCase{"C6000", kCash, {Rec({{1, "6000"}, {8, "a"}, {12, "b"}})}, {Name("6000")}},
        FeedCase{"C9001", kCash, {Rec({{1, "9001"}, {8, "a"}, {12, "b"}})}, {Name("9001")}}),
    FeedCaseName);

// Codes 7000 and 9000 are in the name table yet print nothing. The code must match exactly, with
// no blank or leading zero, and it must follow a separator. A record with no line end outputs
// nothing from the bytes fed.
INSTANTIATE_TEST_SUITE_P(
    Silent, CashRecords,
    ::testing::Values(FeedCase{"ActivityState", kCash, {";7000;a;b\r\n"}, {}},
                      FeedCase{"FreeFormat", kCash, {";9000;a;b\r\n"}, {}},
                      FeedCase{"UnknownCode", kCash, {";2005;a;b\r\n"}, {}},
                      FeedCase{"EmptyCode", kCash, {";;a;b\r\n"}, {}},
                      FeedCase{"NoSeparator", kCash, {"1000\r\n"}, {}},
                      FeedCase{"LeadingBlank", kCash, {"; 1000\r\n"}, {}},
                      FeedCase{"LeadingZero", kCash, {";01000\r\n"}, {}},
                      FeedCase{"TrailingBlank", kCash, {";1000 \r\n"}, {}},
                      FeedCase{"NoLineEnd", kCash, {";1000"}, {}}),
    FeedCaseName);

// FIT in field 2, exactly upper case with no blank, makes the text fields convert from 866. As the
// only field after the code, ";FIT" is read as an unknown code. Without FIT, 0x94 becomes '"'.
// Only trailing blanks are trimmed and BEL is kept. A NUL drops the rest of its record. As these
// cases expect, 5115 'x' plus ";1000" reaches 5120 bytes and prints nothing, while 5120 'x'
// followed by ";1000" still yields the name.
INSTANTIATE_TEST_SUITE_P(
    Text, CashRecords,
    ::testing::Values(
        FeedCase{"FitRecordConverted", kCash, {Rec({{1, "1001"}, {2, "FIT"}, {8, Oem(kIvanov)}})},
                 {Name("1001"), Win("Кассир :Иванов")}},
        FeedCase{"FitLowerCaseNotConverted", kCash, {Rec({{1, "1001"}, {2, "fit"}, {8, Oem(kIvanov)}})},
                 {Name("1001"), Win("Кассир :") + Oem(kIvanov)}},
        FeedCase{"FitWithBlankNotConverted", kCash, {Rec({{1, "1001"}, {2, "FIT "}, {8, Oem(kIvanov)}})},
                 {Name("1001"), Win("Кассир :") + Oem(kIvanov)}},
        FeedCase{"FitAsSecondOfTwoFields", kCash, {";FIT\r\n"}, {}},
        FeedCase{"ClosingQuoteBecomesPlain", kCash, {Rec({{1, "1001"}, {8, "\x94Q\x94"}})},
                 {Name("1001"), Win("Кассир :") + "\"Q\""}},
        // 0x94 is an 866 letter: converted first, so no quote.
        FeedCase{"FitQuoteByteIsLetter", kCash, {Rec({{1, "1001"}, {2, "FIT"}, {8, "\x94"}})},
                 {Name("1001"), Win("Кассир :Ф")}},
        FeedCase{"OnlyTrailingBlanksTrimmed", kCash, {Rec({{1, "1001"}, {8, "  Ivan  "}})},
                 {Name("1001"), Win("Кассир :  Ivan")}},
        FeedCase{"BelStored", kCash, {Rec({{1, "1001"}, {8, "\aX"}})},
                 {Name("1001"), Win("Кассир :") + "\aX"}},
        FeedCase{"NulEndsRecord", kCash, {";1000\0;2000\r"s + ";10\0"s + "00\r"}, {Name("1000")}},
        FeedCase{"LongLineWraps", kCash, {std::string(5120, 'x') + ";1000\r"}, {Name("1000")}},
        FeedCase{"FullLineEndsEmpty", kCash, {std::string(5115, 'x') + ";1000\r\n;1001\r\n"},
                 {Name("1001"), Win("Кассир :")}}),
    FeedCaseName);

// Records with missing, extra, empty or unknown fields print what they have,
// and the records after them decode normally.
std::string Fields(int count, const std::string& code) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ';';
    out += i == 1 ? code : std::to_string(i);
  }
  return out + "\r\n";
}

// With 150 fields the payment record prints its fields 12, 13, 17 and 18 and ignores the rest.
// Blank lines, ";;;", unknown codes and a 300-field record leave the next record decoded normally.
INSTANTIATE_TEST_SUITE_P(
    BadRecords, CashRecords,
    ::testing::Values(
        FeedCase{"ExtraFieldsIgnored", kCash, {Fields(150, "2024")},
                 {Name("2024"), Win("   Всего : 12"), Win("   Скидка : 13"), Win("   Получено : 17"),
                  Win("   Сдача : 18")}},
        FeedCase{"MissingFieldsThenNormal", kCash, {";2024\r\n;1000\r\n"},
                 {Name("2024"), Win("   Всего :"), Win("   Скидка :"), Win("   Получено :"),
                  Win("   Сдача :"), Name("1000")}},
        FeedCase{"UnknownThenNormal", kCash,
                 {";2005;a;b\r\n;;;\r\n\r\n" + Rec({{1, "2022"}, {13, "9"}})},
                 {Name("2022"), Win("   Всего : 9"), Win("   Скидка :")}},
        FeedCase{"ExtraThenNormal", kCash, {Fields(300, "9000") + Rec({{1, "1003"}, {8, "P"}})},
                 {Name("1003"), Win("Кассир :P")}},
        FeedCase{"EmptyFieldsThenFit", kCash,
                 {";;;;;;;;;;;;;;;;;;\r\n" + Rec({{1, "1001"}, {2, "FIT"}, {8, Oem("Ф")}})},
                 {Name("1001"), Win("Кассир :Ф")}}),
    FeedCaseName);

// One SplitFields call: the record text, the separator byte and the fields expected back.
struct SplitCase {
  const char* name;
  std::string record;
  char separator;
  Lines fields;
};

// Failing cases are shown by name instead of by their raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitFieldsTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFieldsTable, Splits) {
  const SplitCase& c = GetParam();
  CashFilter f;
  // Starts non-empty so the expected vectors show SplitFields replaces the previous contents
  // instead of appending to them.
  Lines fields = {"left", "over"};
  f.SplitFields(c.record, c.separator, fields);
  EXPECT_EQ(fields, c.fields);
}

// n separators give n+1 fields, so an empty record gives one empty field. Every 0x94 byte becomes
// '"' in every field, and only the given separator splits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFieldsTable,
    ::testing::Values(SplitCase{"Empty", "", ';', {""}},
                      SplitCase{"NoSeparator", "abc", ';', {"abc"}},
                      SplitCase{"Two", "a;b", ';', {"a", "b"}},
                      SplitCase{"TrailingSeparator", "a;", ';', {"a", ""}},
                      SplitCase{"OnlySeparators", ";;", ';', {"", "", ""}},
                      SplitCase{"QuotesInEveryField", "\x94x\x94;y\x94", ';', {"\"x\"", "y\""}},
                      SplitCase{"OtherSeparator", "a;b|c", '|', {"a;b", "c"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
