// The journal the viewer benchmarks run on: TransactionBlocks of ten
// fields each as the fiscal decoder writes them (two-blank indent, CR LF,
// Windows-1251 command names), about 500 bytes a block, and a view
// configuration of twenty lines.
#ifndef POSBRIDGE_BENCH_VIEWERJOURNAL_H_
#define POSBRIDGE_BENCH_VIEWERJOURNAL_H_

#include <cstddef>
#include <cstdio>
#include <string>

namespace viewerbench {

// Block `i` of the journal.
inline std::string Block(size_t i) {
  static const char* const kNumbers[] = {"32", "48", "48", "48", "52", "34"};
  const char* number = kNumbers[i % 6];
  char summa[32];
  std::snprintf(summa, sizeof(summa), "%zu.%02zu", i % 997, i % 100);
  std::string block = "<TransactionBlock>\r\n";
  const auto field = [&block](const char* name, const std::string& value) {
    block += "  <";
    block += name;
    block += '>';
    block += value;
    block += "</";
    block += name;
    block += ">\r\n";
  };
  field("Password", "PONE");
  field("CommandId", std::to_string(i % 10));
  field("FunctionNumber", number);
  field("ProductName", "Product " + std::to_string(i % 500) +
                          ", green tea of the house, 100 bags of 2 g, in a cardboard "
                          "box with a window, packed in Krasnodar");
  field("Count", std::to_string(i % 7 + 1));
  field("Cost", summa);
  field("DocumentNumber", std::to_string(i / 50));
  field("CheckSumm", "D5");
  // "Добавить товарную позицию [0x30]" in Windows-1251.
  field("CommandHumanName",
        "\xC4\xEE\xE1\xE0\xE2\xE8\xF2\xFC \xF2\xEE\xE2\xE0\xF0\xED\xF3\xFE "
        "\xEF\xEE\xE7\xE8\xF6\xE8\xFE [0x30]");
  field("LastSumm", summa);
  return block + "</TransactionBlock>";
}

// `count` blocks, one per line, as the designer shows a decoded capture.
inline std::string Journal(size_t count) {
  std::string journal;
  for (size_t i = 0; i < count; ++i) journal += Block(i) + "\r\n";
  return journal;
}

inline const char kConfig[] =
    "[PROLOG_EVENT_PARAM]\r\n"
    "DocumentNumber, New receipt\r\n"
    "[TRANSFORM]\r\n"
    "CommandHumanName=Command\r\n"
    "[PARAM_TEXT_FORMAT]\r\n"
    "ProductName=16,left upper\r\n"
    "Cost=9,right\r\n"
    "LastSumm=9,right\r\n"
    "[32]\r\n"
    "Receipt <DocumentNumber> opened\r\n"
    "[48]\r\n"
    "<ProductName> x<Count> <Cost> =<LastSumm>\r\n"
    "[52, 34]\r\n"
    "Total: <LastSumm>\r\n"
    "[PROLOG]\r\n32\r\n"
    "[BODY]\r\n48\r\n"
    "[EPILOG]\r\n34";

}  // namespace viewerbench

#endif  // POSBRIDGE_BENCH_VIEWERJOURNAL_H_
