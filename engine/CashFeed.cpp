// The Cash feed (PosType 9). The register writes a text event log: one
// record a line, fields separated by ';', field 1 the four-digit event code.
// Each record becomes a short block of Russian receipt lines: the event's
// name and, for some events, captioned field values. A record whose field 2
// is "FIT" is in the OEM code page and is converted before it is read.
//
// Captions are Windows-1251 bytes written as escapes; the comment beside
// each gives its text.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"
#include "platform/text/CodePages.h"

namespace {

constexpr char kSeparator = ';';
// The Windows-1251 closing quotation mark, read as a plain double quote.
constexpr char kClosingQuote = '\x94';
// Field 2 of a record in the OEM code page.
constexpr char kOemMark[] = "FIT";
// A record has exactly this many fields once normalised.
constexpr size_t kFieldCount = 100;

constexpr std::string_view kDocument = "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2 \xB9:";  // "Документ №:"
constexpr std::string_view kCashier = "\xCA\xE0\xF1\xF1\xE8\xF0 : ";  // "Кассир : "
constexpr std::string_view kCashierLogin = "\xCA\xE0\xF1\xF1\xE8\xF0 :";  // "Кассир :"
constexpr std::string_view kCardNumber =
    "   \xCD\xEE\xEC\xE5\xF0 \xEA\xE0\xF0\xF2\xFB : ";  // "   Номер карты : "
constexpr std::string_view kCardOwner = "   \xC2\xEB\xE0\xE4\xE5\xEB\xE5\xF6 : ";  // "   Владелец : "
constexpr std::string_view kTotal = "   \xC2\xF1\xE5\xE3\xEE : ";  // "   Всего : "
constexpr std::string_view kDiscount = "   \xD1\xEA\xE8\xE4\xEA\xE0 : ";  // "   Скидка : "
constexpr std::string_view kReceived =
    "   \xCF\xEE\xEB\xF3\xF7\xE5\xED\xEE : ";  // "   Получено : "
constexpr std::string_view kChange = "   \xD1\xE4\xE0\xF7\xE0 : ";  // "   Сдача : "
constexpr std::string_view kItemLabels[] = {
    "   \xD8\xF2\xF0\xE8\xF5-\xEA\xEE\xE4 : ",                  // "   Штрих-код : "
    "   \xCA\xEE\xE4 \xF2\xEE\xE2\xE0\xF0\xE0 : ",              // "   Код товара : "
    "   \xD2\xEE\xE2\xE0\xF0 : ",                               // "   Товар : "
    "   \xD6\xE5\xED\xE0 : ",                                   // "   Цена : "
    "   \xCA\xEE\xEB\xE2\xEE : ",                               // "   Колво : "
    "   \xD1\xF3\xEC\xEC\xE0 \xEF\xEE \xF2\xEE\xE2\xE0\xF0\xF3 : ",  // "   Сумма по товару : "
};
// The total of a cancelled receipt is printed with this sign.
constexpr std::string_view kMinus = "-";

using Fields = std::vector<std::string>;

// A record's fields as the event table reads them: the list brought to
// exactly kFieldCount fields, without building the empty ones.
class RecordFields {
 public:
  explicit RecordFields(const Fields& fields) : fields_(fields) {}
  std::string_view operator[](size_t k) const {
    return k < fields_.size() && k < kFieldCount ? std::string_view(fields_[k]) : std::string_view();
  }

 private:
  const Fields& fields_;
};

// The event code of field 1 as a number: exactly four decimal digits, or -1
// (so " 1000" and "01000" are other codes, as the log means them).
int EventCode(std::string_view text) {
  if (text.size() != 4) return -1;
  int code = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    code = code * 10 + (c - '0');
  }
  return code;
}

// Passes the lines of one record to emit, in order, each as its caption
// and its value; `name` is the event's name.
template <typename Emit>
void WriteEvent(const RecordFields& f, std::string_view name, Emit emit) {
  const auto item = [&](size_t first) {
    for (size_t i = 0; i < std::size(kItemLabels); ++i) emit({kItemLabels[i], f[first + i]});
  };
  const auto totals = [&](size_t total, size_t discount) {
    emit({kTotal, f[total]});
    emit({kDiscount, f[discount]});
  };
  switch (EventCode(f[1])) {
    case 1000: case 2001: case 2012: case 2014: case 2025: case 3000:
    case 3001: case 3003: case 3004: case 6000: case 9001:
      emit({name});
      return;
    case 1001: case 1003:
      emit({name});
      emit({kCashierLogin, f[8]});
      return;
    case 2000:
      emit({kDocument, f[11]});
      emit({kCashier, f[8]});
      emit({name});
      return;
    case 2002: case 2003: case 2004: case 2006: case 2009:
      emit({name});
      item(13);
      return;
    case 4002:
      emit({name});
      item(14);
      return;
    case 2015:
      emit({name});
      emit({kTotal, kMinus, f[12]});
      emit({kDiscount, f[13]});
      return;
    case 2018: case 2021:
      emit({name});
      totals(12, 13);
      return;
    case 2022:
      emit({name});
      totals(13, 14);
      return;
    case 2024:
      emit({name});
      totals(12, 13);
      emit({kReceived, f[17]});
      emit({kChange, f[18]});
      return;
    case 2027:
      emit({name});
      emit({kDiscount, f[15]});
      return;
    case 3002:
      emit({name});
      emit({kTotal, f[13]});
      return;
    case 5000: case 5001:
      emit({name});
      emit({kCardNumber, f[14]});
      emit({kCardOwner, f[15]});
      return;
    default:
      // 7000 and 9000 are named but print nothing; unknown codes neither.
      return;
  }
}

// Everything but a line end is stored as it comes, NUL included.
constexpr RunBytes kRecordText{ByteSet::AllBut({ctl::kCr, ctl::kLf}), {}};

}  // namespace

void CFilter::SplitFields(std::string_view record, char separator,
                          std::vector<std::string>& fields) {
  // The list's strings are reused: their room outlives the record.
  size_t n = 0;
  for (size_t begin = 0;; ++n) {
    const size_t end = std::min(record.find(separator, begin), record.size());
    if (n == fields.size()) fields.emplace_back();
    std::string& field = fields[n];
    field.assign(record.substr(begin, end - begin));
    std::replace(field.begin(), field.end(), kClosingQuote, '"');
    if (end == record.size()) break;
    begin = end + 1;
  }
  fields.resize(n + 1);
}

void CFilter::OutputCashRecord(std::vector<std::string>& fields) {
  SplitFields(TextTo(m_lineLength), kSeparator, fields);
  if (fields.size() >= 3 && fields[2] == kOemMark) {
    OemToCharA(m_line, m_line);
    SplitFields(TextTo(m_lineLength), kSeparator, fields);
  }
  const RecordFields record(fields);
  static const std::string kNoCode;
  const auto found = m_eventNames.find(fields.size() > 1 ? fields[1] : kNoCode);
  const std::string_view name = found == m_eventNames.end() ? std::string_view() : found->second;
  WriteEvent(record, name,
             [this](std::initializer_list<std::string_view> pieces) { EmitPieces(pieces); });
}

void CFilter::FeedPosType9(const unsigned char* data, unsigned int count) {
  // Kept across the records of one call, so its room is reused.
  std::vector<std::string> fields;
  const auto step = [=, this, &fields](unsigned int i) {
    const unsigned char c = data[i];
    StoreByte(c);
    if (!ctl::IsLineEnd(c)) {
      ++m_lineLength;
      return;
    }
    m_line[m_lineLength] = '\0';
    if (m_lineLength == 0) return;
    OutputCashRecord(fields);
    ClearLine();
  };
  const auto run = [=, this](unsigned int i) { return AppendRun(kRecordText, data, i, count); };
  FeedSteps(count, step, run);
}
