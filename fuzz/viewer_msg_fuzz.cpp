// Protocol log lines through Msg and the journal import. Properties: a
// message written with ToString reads back as the same message (the line
// form is a round trip); and a message whose keys are element names and
// whose values are plain text comes back from its Journal block through
// the parser with exactly its parameters.
// Input: the log file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "viewer/Msg.h"
#include "viewer/ParserProbe.h"
#include "viewer/ProtocolLog.h"

namespace {

constexpr size_t kMaxInput = 1 << 15;

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsElementName(const std::string& key) {
  if (key.empty() || !IsNameStart(key[0])) return false;
  for (const char c : key) {
    if (!IsNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return key.size() < 3 || key.compare(0, 3, "xml") != 0;
}

// Text that an element carries unchanged.
bool IsPlainValue(const std::string& value) {
  bool blank = true;
  for (const char c : value) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || c == '<' || c == '&') return false;
    if (c != ' ') blank = false;
  }
  return value.find("]]>") == std::string::npos && (value.empty() || !blank);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data), size);

  ParserProbe parser;
  size_t begin = 0;
  while (begin <= file.size()) {
    const size_t end = std::min(file.find('\n', begin), file.size());
    const std::string line(file.substr(begin, end - begin));
    begin = end + 1;

    Msg msg;
    msg.FromString(line);
    const std::string written = msg.ToString();
    Msg again;
    again.FromString(written);
    if (again.Part1() != msg.Part1() || again.Part2() != msg.Part2() ||
        again.Part3() != msg.Part3() || again.Parameters() != msg.Parameters() ||
        written != again.ToString()) {
      abort();
    }

    bool plain = true;
    for (const auto& [key, value] : msg.Parameters()) {
      plain = plain && IsElementName(key) && IsPlainValue(value);
    }
    if (!plain) continue;
    std::string journal;
    ProtocolLog::AppendBlock(msg, journal);
    parser.seen.clear();
    parser.Feed(journal);
    FieldMap expected(msg.Parameters().begin(), msg.Parameters().end());
    if (parser.seen.size() != 1 || parser.seen[0] != expected) abort();
  }

  // The whole file imports without trouble.
  parser.Feed(ProtocolLog::ToJournal(file));
  return 0;
}
