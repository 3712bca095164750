#include "engine/StreamCorpus.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// Receipt words in code page 866: "ИТОГ", "Сумма", "Хлеб", "Молоко",
// "Скидка", "КАССИР", "ЧЕК".
const char* const kOemWords[] = {
    "\x88\x92\x8E\x83", "\x91\xE3\xAC\xAC\xA0", "\x95\xAB\xA5\xA1",
    "\x8C\xAE\xAB\xAE\xAA\xAE", "\x91\xAA\xA8\xA4\xAA\xA0",
    "\x8A\x80\x91\x91\x88\x90", "\x97\x85\x8A",
};

// Printer commands that registers put between and inside lines.
const std::string kEscapes[] = {
    "\x1B\x21\x08", "\x1B\x21\x00", "\x1B\x45\x01", "\x1B\x45\x00", "\x1B\x64\x03",
    "\x1B\x40", "\x1B\x61\x01", "\x1D\x56\x41\x03", "\x1B\x74\x11", "\x1B\x63\x30\x02",
    std::string("\x00\x1B", 2), "\x1B\x70\x00\x19\xFA", "\x1C\x2E", "\x1B\x4A\x10",
};

// A number as a register prints it: digits, point, two decimals.
std::string Amount(std::mt19937& rng) {
  std::string amount = std::to_string(rng() % 10000);
  return amount + "." + std::to_string(10 + rng() % 90);
}

std::string ReceiptLine(std::mt19937& rng) {
  std::string line;
  const int words = 1 + static_cast<int>(rng() % 4);
  for (int w = 0; w < words; ++w) {
    if (w) line += ' ';
    line += kOemWords[rng() % std::size(kOemWords)];
  }
  line.append(8 + rng() % 12, ' ');
  return line + Amount(rng);
}

std::string Random(std::mt19937& rng, size_t size, unsigned modulo) {
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng() % modulo);
  return out;
}

// Request frames of a fiscal register: STX, password, frame id, command
// code as two hex digits, the command's fields each ended by FS, ETX, two
// checksum characters. One body per command kind the streams use, with
// 866 text in the names; "01" is a command the register does not know.
const char* const kFrameBodies[] = {
    "00" "150326\x1C" "093015",
    "20" "2\x1C" "1\x1C" "\x8A\x80\x91\x91\x88\x90 1\x1C" "17",
    "30" "\x95\xAB\xA5\xA1\x1C" "A12\x1C" "2\x1C" "10.50\x1C" "1\x1C" "0",
    "30" "\x8C\xAE\xAB\xAE\xAA\xAE\x1C" "777\x1C" "1\x1C" "54.00\x1C" "2\x1C" "1",
    "31" "\x95\xAB\xA5\xA1\x1C" "A12\x1C" "1\x1C" "10.50\x1C" "1",
    "32" "1\x1C" "\x91\xAA\xA8\xA4\xAA\xA0\x1C" "5.00",
    "34" "00\x1C" "70.00",
    "35" "0\x1C" "100.00\x1C" "\x97\x85\x8A",
    "22" "\x97\x85\x8A",
    "21" "\x88\x92\x8E\x83 70.00\x1C" "1",
    "60" "\x8A\x80\x91\x91\x88\x90",
    "01",
};

std::string FrameOf(const std::string& body, char id) {
  return "\x02PONE" + std::string(1, id) + body + "\x03" "4F";
}

std::string FiscalFrame(std::mt19937& rng) {
  const char* body = kFrameBodies[rng() % std::size(kFrameBodies)];
  return FrameOf(body, static_cast<char>(0x20 + rng() % 0x60));
}

// Line ends as registers mix them.
const char* LineEnd(std::mt19937& rng) {
  static const char* const kEnds[] = {"\r\n", "\r\n", "\n", "\r"};
  return kEnds[rng() % std::size(kEnds)];
}

// Receipt text switched on and off in band: '/' ETX LF ... ESC d LF around
// collected lines and "!#2" before a prefixed line (the prefixed lines
// include two too long to take the prefix), EOT EOT before a marked line,
// ESC c 0 STX before a let-through line, ESC E SOH before a collected one.
std::string SwitchedLines(std::mt19937& rng) {
  // The two long lines come first: behind a pending STX they would push a
  // fiscal frame past the frame buffer's bound, which cuts it differently
  // depending on the chunking.
  std::string out = "!#2" + std::string(5117, 'p') + "\r\n";
  out += "!#2" + std::string(5120, 'q') + "\r\n";
  for (int i = 0; i < 16; ++i) {
    out += ReceiptLine(rng) + "\r\n";
    out += "/\x03\n";
    for (int k = 0; k < 3; ++k) {
      out += "\x1B!\x08" + ReceiptLine(rng);
      out += LineEnd(rng);
    }
    out += "\x1B" "d\n";
    out += "!#2" + ReceiptLine(rng) + "   \r\n";
    if (i % 5 == 0) out += "!#2 void\a" + ReceiptLine(rng) + "\r\n";
    out += "\x04\x04" + ReceiptLine(rng) + "\r\n";
    out += ReceiptLine(rng) + "\r\n";
    out += "\x1B" "c0\x02" + ReceiptLine(rng) + "\r\n";
    out += "\x1B" "E\x01" + ReceiptLine(rng) + "\r\n";
  }
  return out;
}

// A register event log: one record per line, fields separated by ';',
// field 1 the event code, field 2 "FIT" when the record is in 866 (else in
// 1251). Codes with captioned fields, codes without, unknown codes.
std::string EventLog(std::mt19937& rng) {
  static const char* const kCodes[] = {
      "1000", "1001", "2000", "2002", "2003", "2006", "2015", "2018", "2021", "2022",
      "2024", "2027", "3002", "4002", "5000", "6000", "9001", "7000", "2005", "",
  };
  // "Иванов", "Хлеб", "Сумма" in 1251.
  static const char* const kAnsiWords[] = {
      "\xC8\xE2\xE0\xED\xEE\xE2", "\xD5\xEB\xE5\xE1", "\xD1\xF3\xEC\xEC\xE0",
  };
  std::string out;
  for (int i = 0; i < 60; ++i) {
    const bool oem = rng() % 4 == 0;
    std::vector<std::string> fields(14 + rng() % 12);
    for (size_t k = 3; k < fields.size(); ++k) {
      if (rng() % 3 == 0) {
        fields[k] = oem ? kOemWords[rng() % std::size(kOemWords)]
                        : kAnsiWords[rng() % std::size(kAnsiWords)];
        if (rng() % 4 == 0) fields[k] = "\x94" + fields[k] + "\x94";
      } else {
        fields[k] = Amount(rng);
      }
    }
    fields[0] = std::to_string(i);
    fields[1] = kCodes[rng() % std::size(kCodes)];
    fields[2] = oem ? "FIT" : "POS";
    std::string record;
    for (const std::string& field : fields) record += field + ";";
    record.pop_back();
    out += record + LineEnd(rng);
  }
  return out + "no separators here\r\n";
}

// The key of a scrambled record's header bytes A, B, C (signed).
int ScrambleKey(signed char a, signed char b, signed char c) {
  const int t = b + ((a * 8) ^ (c * 16));
  return (t >> 8) ^ (t & 0xFF);
}

// ESC ESC, key bytes, the count of the bytes after the count byte, the
// payload with each byte raised by the key and its position, CR LF.
std::string ScrambledRecord(const std::string& plain, unsigned char a, unsigned char b,
                            unsigned char c) {
  const int key = ScrambleKey(static_cast<signed char>(a), static_cast<signed char>(b),
                              static_cast<signed char>(c));
  std::string record = "\x1B\x1B";
  record += static_cast<char>(a);
  record += static_cast<char>(b);
  record += static_cast<char>(c);
  record += static_cast<char>(plain.size() + 2);
  for (size_t j = 0; j < plain.size(); ++j) {
    record += static_cast<char>(static_cast<unsigned char>(plain[j]) + key + static_cast<int>(j));
  }
  return record + "\r\n";
}

// True when the record is found whole: no ESC ESC or CR LF inside it, and
// no CR right before its end (CR CR LF does not end a record).
bool Framed(const std::string& record) {
  const std::string inner = record.substr(2, record.size() - 4);
  return inner.find("\x1B\x1B") == std::string::npos && inner.find("\r\n") == std::string::npos &&
         inner.back() != '\r';
}

// Scrambled records with random keys among noise lines; one record with a
// wrong length byte and one cut short by a new record start.
std::string ScrambledRecords(std::mt19937& rng) {
  std::string out;
  for (int i = 0; i < 40; ++i) {
    if (rng() % 3 == 0) out += "noise " + Amount(rng) + "\r\n";
    const std::string plain = ReceiptLine(rng);
    std::string record;
    do {
      const auto a = static_cast<unsigned char>(rng());
      const auto b = static_cast<unsigned char>(rng());
      const auto c = static_cast<unsigned char>(rng());
      record = ScrambledRecord(plain, a, b, c);
    } while (!Framed(record));
    if (i == 10) record[5] = static_cast<char>(record[5] + 1);
    if (i == 20) out += record.substr(0, 9);
    out += record;
  }
  return out;
}

// Records that a code text opens and ETX closes, holding CR LF inside: the
// long codes of one register, the short ones of another (an FS reads as a
// blank there), with text before each code and a stray ETX.
std::string EtxRecords(std::mt19937& rng) {
  static const char* const kLongCodes[] = {
      "20600001039", "20600001037", "20600003040", "20600001011", "20600001038",
      "20600002005", "20600002037", "20600001040", "2060000303800825",
  };
  std::string out = "before any code\x03";
  for (int i = 0; i < 30; ++i) {
    out += ReceiptLine(rng) + "\r\n";
    if (i % 2 == 0) {
      out += kLongCodes[rng() % std::size(kLongCodes)];
    } else {
      out += "R00";
      out += (rng() % 2) ? "21" : "30";
    }
    out += " " + ReceiptLine(rng) + "\r\n";
    out += ReceiptLine(rng) + "\x1C";
    out += Amount(rng) + "  \x03";
  }
  return out;
}

// Lines bracketed by printer commands: ESC D ... ESC ! for one register,
// ESC ! ... ESC d for another; TAB, LF, NUL and SOH inside, which both drop.
std::string BracketedLines(std::mt19937& rng) {
  std::string out;
  for (int i = 0; i < 30; ++i) {
    out += "\x1B" "D" + ReceiptLine(rng);
    if (i % 3 == 0) out += std::string("\t\n\0\x01", 4) + ReceiptLine(rng);
    out += "\x1B!" + ReceiptLine(rng) + "\r\n";
    out += ReceiptLine(rng) + "\x1B" "d\r\n";
  }
  return out;
}

// A display's running totals: seven characters and '$', often repeated;
// '=' clears what came before; blank totals and short ones.
std::string RunningTotals(std::mt19937& rng) {
  std::string out;
  std::string total = "0000.00";
  for (int i = 0; i < 60; ++i) {
    if (rng() % 3 != 0) {
      char text[16];
      std::snprintf(text, sizeof text, "%07.2f", static_cast<double>(rng() % 100000) / 100);
      total = text;
    }
    switch (rng() % 6) {
      case 0: out += "noise 12="; break;
      case 1: out += "="; break;
      case 2: out += "       $"; break;
      case 3: out += "12$="; break;
      default: break;
    }
    out += (i % 7 == 0 ? " " + total.substr(1) : total) + "$";
  }
  return out;
}

}  // namespace

std::vector<StreamCorpus::Stream> StreamCorpus::Generated() {
  std::mt19937 rng(20261214);
  std::vector<Stream> out;

  out.push_back({"ascii_crlf", "Line one\r\nLine two  \r\n\r\n  indented\r\nlast\r\n"});
  out.push_back({"cr_lf_mix", "a\rb\nc\r\n\n\rd\n\re\r\r\nf"});
  std::string cyr;
  for (int i = 0; i < 40; ++i) cyr += ReceiptLine(rng) + "\r\n";
  out.push_back({"cyrillic_866", cyr});

  std::string esc;
  for (int i = 0; i < 60; ++i) {
    esc += kEscapes[rng() % std::size(kEscapes)];
    esc += ReceiptLine(rng);
    if (rng() % 3 == 0) esc += kEscapes[rng() % std::size(kEscapes)];
    esc += (rng() % 2) ? "\r\n" : "\n";
  }
  out.push_back({"escapes", esc});

  out.push_back({"nul_bel", std::string("ab\0cd\a ef\0\r\n\a\agh\0\0\ni\a", 21)});
  out.push_back({"controls", "\x02\x03\x04\x06\x0B\x0C\x10\x18\x1C\x1D A\x0B B\x0C C\x03\x03\r\n\x02x\x03yz"});

  std::string frames;
  for (int i = 0; i < 12; ++i) {
    frames += Random(rng, rng() % 5, 256);
    frames += FiscalFrame(rng);
  }
  out.push_back({"fiscal_frames", frames});

  std::string long_lines = std::string(5119, 'x') + "\r\n" + std::string(5120, 'y') + "\r\n" +
                           std::string(12001, 'z') + "\r\n" + std::string(6000, ' ') + "w\r\n";
  out.push_back({"long_lines", long_lines});

  out.push_back({"random_small", Random(rng, 4096, 256)});
  out.push_back({"random_controls", Random(rng, 4096, 40)});
  out.push_back({"random_large", Random(rng, 40000, 256)});
  out.push_back({"synthetic", SyntheticCapture(20000)});

  // Streams in the formats of the models that output nothing on plain
  // printer text.
  out.push_back({"switched_lines", SwitchedLines(rng)});
  out.push_back({"event_log", EventLog(rng)});
  out.push_back({"scrambled_records", ScrambledRecords(rng)});
  out.push_back({"etx_records", EtxRecords(rng)});
  out.push_back({"bracketed_lines", BracketedLines(rng)});
  out.push_back({"running_totals", RunningTotals(rng)});
  return out;
}

std::vector<StreamCorpus::Stream> StreamCorpus::Captures(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<Stream> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".bin") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.push_back({entry.path().filename().string(), std::move(bytes)});
  }
  std::sort(out.begin(), out.end(),
            [](const Stream& a, const Stream& b) { return a.name < b.name; });
  return out;
}

std::vector<std::string> StreamCorpus::FiscalFrames() {
  std::vector<std::string> frames;
  for (const char* body : kFrameBodies) frames.push_back(FrameOf(body, '1'));
  return frames;
}

std::string StreamCorpus::SyntheticCapture(size_t size) {
  std::mt19937 rng(866);
  std::string out;
  out.reserve(size + 256);
  while (out.size() < size) {
    if (rng() % 4 == 0) out += kEscapes[rng() % std::size(kEscapes)];
    out += ReceiptLine(rng);
    if (rng() % 16 == 0) out += '\x07';
    if (rng() % 8 == 0) out += '\0';
    out += "\r\n";
  }
  out.resize(size);
  return out;
}

std::string StreamCorpus::RepeatTo(const std::string& bytes, size_t size) {
  std::string out;
  if (bytes.empty()) return out;
  out.reserve(size);
  while (out.size() < size) out += bytes;
  out.resize(size);
  return out;
}
