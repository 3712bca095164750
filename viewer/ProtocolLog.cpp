/*
 * Turns a protocol log into Journal text. TextMode first drops the CR of each CR LF pair.
 * ToJournal then cuts the text into reads of at most kMaxLine characters, trims each read at a NUL
 * and at its closing LF, and skips reads left empty. Each remaining read is parsed into the one
 * reused Msg, and AppendBlock wraps its parameters in a Journal/JournalEntry block.
 */
#include "viewer/ProtocolLog.h"

namespace {

constexpr std::string_view kBlockHead = "<Journal>\r\n  <JournalEntry>\r\n";
constexpr std::string_view kBlockTail = "  </JournalEntry>\r\n</Journal>\r\n";

// The file as a text-mode read gives it: CR LF becomes LF.
std::string TextMode(std::string_view file) {
  std::string text;
  text.reserve(file.size());
  for (size_t i = 0; i < file.size(); ++i) {
    // Only a CR directly followed by an LF is dropped: a lone CR, or a CR as the very last byte,
    // stays in the text.
    if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
    text.push_back(file[i]);
  }
  return text;
}

}  // namespace

std::string ProtocolLog::ToJournal(std::string_view file) {
  const std::string text = TextMode(file);
  std::string journal;
  Msg msg;
  size_t pos = 0;
  while (pos < text.size()) {
    // One read: up to kMaxLine characters, ending after an LF.
    const size_t lf = text.find('\n', pos);
    size_t end = std::min(pos + kMaxLine, text.size());
    // With 20,000 characters and no LF, the first read ends at pos + 9999 and the next one goes on
    // from there; an LF inside the window ends the read just after it.
    if (lf != std::string::npos && lf < end) end = lf + 1;
    std::string_view line = std::string_view(text).substr(pos, end - pos);
    pos = end;
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.empty()) continue;
    msg.FromString(std::string(line));
    AppendBlock(msg, journal);
  }
  return journal;
}

void ProtocolLog::AppendBlock(const Msg& msg, std::string& journal) {
  journal += kBlockHead;
  for (const auto& [key, value] : msg.Parameters()) {
    journal += "    <";
    journal += key;
    journal += '>';
    journal += value;
    journal += "</";
    journal += key;
    journal += ">\r\n";
  }
  journal += kBlockTail;
}
