#include "engine/StreamCorpus.h"

#include <algorithm>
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

std::string ReceiptLine(std::mt19937& rng) {
  std::string line;
  const int words = 1 + static_cast<int>(rng() % 4);
  for (int w = 0; w < words; ++w) {
    if (w) line += ' ';
    line += kOemWords[rng() % std::size(kOemWords)];
  }
  line.append(8 + rng() % 12, ' ');
  line += std::to_string(rng() % 10000) + "." + std::to_string(10 + rng() % 90);
  return line;
}

std::string Random(std::mt19937& rng, size_t size, unsigned modulo) {
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng() % modulo);
  return out;
}

std::string FiscalFrame(std::mt19937& rng) {
  // STX, password, id, command, fields separated by FS, ETX, checksum.
  std::string frame = "\x02PONE";
  frame += static_cast<char>(0x20 + rng() % 0x60);
  frame += "30";
  frame += "\x1C" "1000" "\x1C" "2" "\x1C" "10.00" "\x1C";
  frame += "\x03";
  frame += "4F";
  return frame;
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
