// The journal the viewer benchmarks run on: TransactionBlocks of ten
// fields each as the fiscal decoder writes them (two-blank indent, CR LF,
// Windows-1251 command names), about 500 bytes a block, and a view
// configuration of twenty lines; and the hostile inputs of the limit cases:
// one huge block of many fields, a report that would not fit in memory, a
// configuration whose header repeats one function number.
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

// One TransactionBlock of at least `bytes` bytes whose fields are
// "<F0000001>1</F0000001>", "<F0000002>1</F0000002>", ... (distinct names)
// or all "<F0000001>1</F0000001>" (one name), as a hostile source holds.
inline std::string NamedFieldsBlock(size_t bytes, bool distinct) {
  std::string block = "<TransactionBlock>";
  char field[48];
  for (size_t i = 1; block.size() < bytes; ++i) {
    const size_t n = distinct ? i : 1;
    std::snprintf(field, sizeof(field), "<F%07zu>1</F%07zu>", n, n);
    block += field;
  }
  return block + "</TransactionBlock>";
}

// A source and a view configuration whose report would run to about
// 20 GB: 100 blocks of function number 48, each with a 6,000-byte Name,
// and 200 title lines of 200 "<Name>" placeholders each under [48] (each
// line filled to the title line limit, 1 MiB).
inline std::string WideReportSource() {
  std::string source;
  const std::string name(6000, 'N');
  for (int i = 0; i < 100; ++i) {
    source += "<TransactionBlock>\r\n  <FunctionNumber>48</FunctionNumber>\r\n  <Name>" + name +
              "</Name>\r\n</TransactionBlock>\r\n";
  }
  return source;
}

inline std::string WideReportConfig() {
  std::string line;
  for (int i = 0; i < 200; ++i) line += "<Name>";
  std::string config = "[48]\r\n";
  for (int i = 0; i < 200; ++i) config += line + "\r\n";
  return config;
}

// The header "[48,48,...]" that names 48 340 times (1,021 characters),
// followed by `line` + LF as often as fits in `bytes`: a configuration
// whose titles, stored once per piece of the header, took gigabytes.
inline std::string RepeatingHeaderConfig(size_t bytes, const std::string& line) {
  std::string config = "[48";
  for (int i = 1; i < 340; ++i) config += ",48";
  config += "]\n";
  while (config.size() + line.size() + 1 <= bytes) config += line + "\n";
  return config;
}

// Eleven small blocks of function number 48, each with a short Name.
inline std::string SmallBlocksOf48() {
  std::string source;
  for (int i = 0; i < 11; ++i) {
    source += "<TransactionBlock>\r\n  <FunctionNumber>48</FunctionNumber>\r\n  <Name>Name" +
              std::to_string(i) + "</Name>\r\n</TransactionBlock>\r\n";
  }
  return source;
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
