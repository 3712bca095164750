#include "fiscal/FiskCommandTable.h"

#include <array>
#include <iterator>

#include "platform/text/CodePages.h"

namespace {

using K = FiskFieldKind;
using Op = FiskReceiptOp;

// Names in Windows-1251, written as bytes; each comment gives the meaning.
constexpr FiskCommand kRows[] = {
    // Initialise the register.
    {0x00, "\xC8\xED\xE8\xF6\xE8\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xFF \xCA\xCA\xCC [0x00]", {{K::kDate}, {K::kTime}}},
    // Fiscalisation / re-registration.
    {0x08, "\xD4\xE8\xF1\xEA\xE0\xEB\xE8\xE7\xE0\xF6\xE8\xFF/\xCF\xE5\xF0\xE5\xF0\xE5\xE3\xE8\xF1\xF2\xF0\xE0\xF6\xE8\xFF [0x08]", {{K::kText, "InspectorPSWD"}, {K::kText, "KkmNumber"}, {K::kText, "UserInn"}, {K::kText, "InspectorNewPSWD"}}},
    // Activate the journal unit.
    {0x09, "\xC0\xEA\xF2\xE8\xE2\xE0\xF6\xE8\xFF \xDD\xCA\xCB\xC7 [0x09]", {}},
    // Close the journal unit archive.
    {0x0A, "\xC7\xE0\xEA\xF0\xFB\xF2\xE8\xE5 \xE0\xF0\xF5\xE8\xE2\xE0 \xDD\xCA\xCB\xC7 [0x0A]", {}},
    // Open document.
    {0x20, "\xCE\xF2\xEA\xF0\xFB\xF2\xFC \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2 [0x20]", {{K::kNumber, "DocumentType"}, {K::kNumber, "DepartmentNumber"}, {K::kText, "OperatorName"}, {K::kNumber, "DocumentNumber"}}, Op::kOpenDocument},
    // Print text.
    {0x21, "\xCF\xE5\xF7\xE0\xF2\xFC \xF2\xE5\xEA\xF1\xF2\xE0 [0x21]", {{K::kText}, {K::kNumber, "Atribut"}}},
    // Close receipt; its name is the bracket alone.
    {0x22, "[0x22]", {{K::kText}}, Op::kCloseReceipt},
    // Cancel document.
    {0x23, "\xC0\xED\xED\xF3\xEB\xE8\xF0\xEE\xE2\xE0\xF2\xFC \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2 [0x23]", {{K::kError}}, Op::kReset},
    // Print bar code.
    {0x24, "\xCF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xF8\xF2\xF0\xE8\xF5-\xEA\xEE\xE4 [0x24]", {{K::kNumber, "ShtrihCodeNumeric"}, {K::kNumber, "Width"}, {K::kNumber, "Height"}, {K::kNumber, "ShtrihType"}, {K::kText, "ShtrihCode"}}},
    // Cut receipt, printing the receipt header.
    {0x25, "\xCE\xF2\xF0\xE5\xE7\xE0\xED\xE8\xE5 \xF7\xE5\xEA\xE0 \xF1 \xEF\xE5\xF7\xE0\xF2\xFC\xFE \xE7\xE0\xE3\xEE\xEB\xEE\xE2\xEA\xE0 \xF7\xE5\xEA\xE0 [0x25]", {}},
    // Postpone receipt.
    {0x27, "\xCE\xF2\xEB\xEE\xE6\xE8\xF2\xFC \xF7\xE5\xEA [0x27]", {{K::kText}}, Op::kReset},
    // Add item.
    {0x30, "\xC4\xEE\xE1\xE0\xE2\xE8\xF2\xFC \xF2\xEE\xE2\xE0\xF0\xED\xF3\xFE \xEF\xEE\xE7\xE8\xF6\xE8\xFE [0x30]", {{K::kText, "ProductName"}, {K::kText, "Artikul"}, {K::kNumber, "Count", 0}, {K::kNumber, "Cost", 2}, {K::kNumber, "DepartmentNumber"}, {K::kNumber, "StavkaNalogaId"}}, Op::kAddItem},
    // Void item.
    {0x31, "\xD1\xF2\xEE\xF0\xED\xE8\xF0\xEE\xE2\xE0\xF2\xFC \xF2\xEE\xE2\xE0\xF0\xED\xF3\xFE \xEF\xEE\xE7\xE8\xF6\xE8\xFE [0x31]", {{K::kText, "ProductName"}, {K::kText, "Artikul"}, {K::kNumber, "Count", 0}, {K::kNumber, "Cost", 2}, {K::kNumber, "DepartmentNumber"}}, Op::kVoidItem},
    // Discount on item/receipt.
    {0x32, "\xD1\xEA\xE8\xE4\xEA\xE0 \xED\xE0 \xF2\xEE\xE2\xE0\xF0/\xF7\xE5\xEA [0x32]", {{K::kNumber, "DiscountType"}, {K::kText, "DiscountName"}, {K::kNumber, "DiscountSumm"}}, Op::kDiscount},
    // Markup on item/receipt.
    {0x33, "\xCD\xE0\xF6\xE5\xED\xEA\xE0 \xED\xE0 \xF2\xEE\xE2\xE0\xF0/\xF7\xE5\xEA [0x33]", {{K::kNumber, "DiscountType"}, {K::kText, "DiscountName"}, {K::kNumber, "DiscountSumm"}}, Op::kMarkup},
    // Subtotal.
    {0x34, "\xCF\xEE\xE4\xE8\xF2\xEE\xE3 [0x34]", {{K::kError}, {K::kNumber, "Summa", 2}}, Op::kSubtotal},
    // Payment.
    {0x35, "\xCE\xEF\xEB\xE0\xF2\xE0 [0x35]", {{K::kNumber, "Code"}, {K::kNumber, "Summa", 2}, {K::kText}}},
    // Cash in / cash out.
    {0x36, "\xC2\xED\xE5\xF1\xE5\xED\xE8\xE5 / \xE8\xE7\xFA\xFF\xF2\xE8\xE5 \xF1\xF3\xEC\xEC\xFB [0x36]", {{K::kText, "BondName"}, {K::kNumber, "Summa", 2}}},
    // Set tax amount.
    {0x37, "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC \xF1\xF3\xEC\xEC\xF3 \xED\xE0\xEB\xEE\xE3\xE0 [0x37]", {{K::kNumber, "Number"}, {K::kNumber, "Summa", 2}}},
    // Print report without reset (X report).
    {0x60, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xEE\xF2\xF7\xE5\xF2 \xE1\xE5\xE7 \xE3\xE0\xF8\xE5\xED\xE8\xFF (X-\xEE\xF2\xF7\xE5\xF2) [0x60]", {{K::kText, "OperatorName"}}},
    // Print report with reset (Z report).
    {0x61, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xEE\xF2\xF7\xE5\xF2 \xF1 \xE3\xE0\xF8\xE5\xED\xE8\xE5\xEC (Z-\xEE\xF2\xF7\xE5\xF2) [0x61]", {{K::kText, "OperatorName"}}},
    // Print report by shifts.
    {0x62, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xEE\xF2\xF7\xE5\xF2 \xEF\xEE \xF1\xEC\xE5\xED\xE0\xEC [0x62]", {{K::kNumber, "ReportType"}, {K::kNumber, "StartSmena"}, {K::kNumber, "EndSmena"}, {K::kText, "InspectorPSWD"}}},
    // Print fiscal report by dates.
    {0x63, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xF4\xE8\xF1\xEA\xE0\xEB\xFC\xED\xFB\xE9 \xEE\xF2\xF7\xE5\xF2 \xEF\xEE \xE4\xE0\xF2\xE0\xEC [0x63]", {{K::kNumber, "ReportType"}, {K::kDate, "StartDate"}, {K::kDate, "StopDate"}, {K::kText, "InspectorPSWD"}}},
    // Print electronic journal from the journal unit.
    {0x64, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xFD\xEB\xE5\xEA\xF2\xF0\xEE\xED\xED\xFB\xE9 \xE6\xF3\xF0\xED\xE0\xEB \xE8\xE7 \xDD\xCA\xCB\xC7 [0x64]", {{K::kNumber, "SmendaNumber"}}},
    // Print document from the journal unit.
    {0x65, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2 \xE8\xE7 \xDD\xCA\xCB\xC7 [0x65]", {{K::kNumber, "KpkNumber"}}},
    // Print report by shifts from the journal unit.
    {0x66, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xEE\xF2\xF7\xE5\xF2 \xEF\xEE \xF1\xEC\xE5\xED\xE0\xEC \xE8\xE7 \xDD\xCA\xCB\xC7 [0x66]", {{K::kNumber, "ReportType"}, {K::kNumber, "StartSmena"}, {K::kNumber, "EndSmena"}}},
    // Print report by dates from the journal unit.
    {0x67, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xEE\xF2\xF7\xE5\xF2 \xEF\xEE \xE4\xE0\xF2\xE0\xEC \xE8\xE7 \xDD\xCA\xCB\xC7 [0x67]", {{K::kNumber, "ReportType"}, {K::kDate, "StartDate"}, {K::kDate, "StopDate"}}},
    // Print journal unit activation report.
    {0x68, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xEE\xF2\xF7\xE5\xF2 \xEF\xEE \xE0\xEA\xF2\xE8\xE2\xE8\xE7\xE0\xF6\xE8\xE8 \xDD\xCA\xCB\xC7 [0x68]", {{K::kError}}},
    // Print shift report from the journal unit.
    {0x69, "\xD0\xE0\xF1\xEF\xE5\xF7\xE0\xF2\xE0\xF2\xFC \xEE\xF2\xF7\xE5\xF2 \xEF\xEE \xF1\xEC\xE5\xED\xE5 \xE8\xE7 \xDD\xCA\xCB\xC7 [0x69]", {{K::kNumber, "SmendaNumber"}}},
    // Emergency shift close; the bracket reads 0x70.
    {0x6A, "\xC0\xE2\xE0\xF0\xE8\xE9\xED\xEE\xE5 \xE7\xE0\xEA\xF0\xFB\xF2\xE8\xE5 \xF1\xEC\xE5\xED\xFB [0x70]", {}},
    // Set baud rate; the bracket reads 0x71.
    {0x6B, "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC \xF1\xEA\xEE\xF0\xEE\xF1\xF2\xFC \xEE\xE1\xEC\xE5\xED\xE0 [0x71]", {{K::kNumber, "Speed"}}},
    // Open cash drawer.
    {0x80, "\xCE\xF2\xEA\xF0\xFB\xF2\xFC \xE4\xE5\xED\xE5\xE6\xED\xFB\xE9 \xFF\xF9\xE8\xEA [0x80]", {}},
    // Show text on the customer display.
    {0x81, "\xC2\xFB\xE2\xE5\xF1\xF2\xE8 \xF2\xE5\xEA\xF1\xF2 \xED\xE0 \xE4\xE8\xF1\xEF\xEB\xE5\xE9 \xEF\xEE\xEA\xF3\xEF\xE0\xF2\xE5\xEB\xFF [0x81]", {{K::kText, "Text1"}, {K::kText, "Text1"}}},
    // Query register status.
    {0xA0, "\xC7\xE0\xEF\xF0\xEE\xF1 \xF1\xF2\xE0\xF2\xF3\xF1\xE0 \xF1\xEE\xF1\xF2\xEE\xFF\xED\xE8\xFF \xCA\xCA\xCC [0xA0]", {{K::kError}, {K::kNumber, "Status1"}, {K::kNumber, "Status2"}, {K::kNumber, "Status3"}}},
    // Read configuration parameter.
    {0xA1, "\xD7\xF2\xE5\xED\xE8\xE5 \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE0 \xEA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xE8 \xCA\xCA\xCC [0xA1]", {{K::kNumber, "Row"}, {K::kNumber, "Column"}}},
    // Write new configuration parameter value.
    {0xA2, "\xC7\xE0\xEF\xE8\xF1\xFC \xED\xEE\xE2\xEE\xE3\xEE \xE7\xED\xE0\xF7\xE5\xED\xE8\xFF \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE0 \xEA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xE8 \xCA\xCA\xCC [0xA2]", {{K::kNumber, "Row"}, {K::kNumber, "Column"}, {K::kText, "Value"}}},
    // Set register date and time.
    {0xA3, "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xE4\xE0\xF2\xFB \xE8 \xE2\xF0\xE5\xEC\xE5\xED\xE8 \xCA\xCA\xCC [0xA3]", {{K::kDate}, {K::kTime}}, Op::kNone, FiskCommand::kRepeatsFields},
    // Get journal unit status.
    {0xA4, "\xCF\xEE\xEB\xF3\xF7\xE8\xF2\xFC \xF1\xF2\xE0\xF2\xF3\xF1 \xDD\xCA\xCB\xC7 [0xA4]", {}},
    // Get shift status.
    {0xA5, "\xCF\xEE\xEB\xF3\xF7\xE8\xF2\xFC \xF1\xF2\xE0\xF2\xF3\xF1 \xF1\xEC\xE5\xED\xFB [0xA5]", {{K::kNumber, "QueryType"}}},
    // Get register serial number.
    {0xA6, "\xCF\xEE\xEB\xF3\xF7\xE8\xF2\xFC \xF1\xE5\xF0\xE8\xE9\xED\xFB\xE9 \xED\xEE\xEC\xE5\xF0 \xCA\xCA\xCC [0xA6]", {{K::kError}, {K::kText, "SerianNumber"}}},
    // Get register date and time.
    {0xA7, "\xCF\xEE\xEB\xF3\xF7\xE8\xF2\xFC \xE4\xE0\xF2\xF3 \xE8 \xE2\xF0\xE5\xEC\xFF \xCA\xCA\xCC [0xA7]", {{K::kError}, {K::kDate}, {K::kTime}}},
    // Get cash drawer status.
    {0xA8, "\xCF\xEE\xEB\xF3\xF7\xE8\xF2\xFC \xF1\xF2\xE0\xF2\xF3\xF1 \xE4\xE5\xED\xE5\xE6\xED\xEE\xE3\xEE \xFF\xF9\xE8\xEA\xE0 [0xA8]", {{K::kError}, {K::kNumber, "Status"}}},
    // Install the register.
    {0xE0, "\xC8\xED\xF1\xF2\xE0\xEB\xEB\xFF\xF6\xE8\xFF \xCA\xCA\xCC [0xE0]", {{K::kDate}, {K::kTime}, {K::kText, "SerianNumber"}}},
    // Read register memory block.
    {0xE1, "\xD7\xF2\xE5\xED\xE8\xE5 \xE1\xEB\xEE\xEA\xE0 \xEF\xE0\xEC\xFF\xF2\xE8 \xCA\xCA\xCC [0xE1]", {}, Op::kNone, FiskCommand::kNoTrailer},
    // Program logo.
    {0xE2, "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE8\xF0\xEE\xE2\xE0\xF2\xFC \xEB\xEE\xE3\xEE\xF2\xE8\xEF [0xE2]", {}, Op::kNone, FiskCommand::kNoTrailer},
    // Delete logo.
    {0xE3, "\xD3\xE4\xE0\xEB\xE8\xF2\xFC \xEB\xEE\xE3\xEE\xF2\xE8\xEF [0xE3]", {}, Op::kNone, FiskCommand::kNoTrailer},
};

constexpr int kCodeCount = 256;
constexpr signed char kNoRow = -1;

// Row index by code, kNoRow for codes outside the table.
constexpr std::array<signed char, kCodeCount> BuildIndex() {
  std::array<signed char, kCodeCount> index{};
  index.fill(kNoRow);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    index[kRows[i].code] = static_cast<signed char>(i);
  }
  return index;
}

constexpr std::array<signed char, kCodeCount> kIndex = BuildIndex();

}  // namespace

const FiskCommand* FiskCommandTable::Find(unsigned code) {
  if (code >= kCodeCount || kIndex[code] == kNoRow) return nullptr;
  return &kRows[kIndex[code]];
}

std::span<const FiskCommand> FiskCommandTable::Rows() { return kRows; }

void AppendCommandHumanName(std::string& out, const char* name) {
  out += "  <CommandHumanName>";
  const size_t start = out.size();
  out += name;
  CharToOemBuffA(out.data() + start, out.data() + start,
                 static_cast<unsigned long>(out.size() - start));
  out += "</CommandHumanName>\r\n";
}
