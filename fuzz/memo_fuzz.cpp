// Any edits of any text in the edit control's text model, under either
// line-end rule and either character set.
//
// Input: a byte of settings (bit 0: Big5, bit 1: lone LF and CR end lines
// too), then steps of six bytes and their payload: an operation, the
// selection's two ends (16 bits each, taken modulo the size) and the length
// of the bytes that follow, which the operation inserts.
//
// After every step the line index equals one counted afresh from the bytes
// by a second reading of the rule, the lines with their line breaks make up
// the bytes and the longest line is the longest counted; a selection made
// has both ends on character starts of a walk through the codec. At the end,
// undoing every step gives back the empty text it started from and redoing
// them the last.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memo/MemoText.h"

namespace {

constexpr size_t kStepHeader = 6;
constexpr int kMaxSteps = 64;

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s\n--- %zu bytes ---\n", what, text.size());
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fprintf(stderr, "\n---\n");
  std::abort();
}

// Line starts by the rule, read byte by byte.
std::vector<size_t> CountStarts(std::string_view bytes, bool any) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      starts.push_back(i + 2);
      ++i;
    } else if (any && (bytes[i] == '\r' || bytes[i] == '\n')) {
      starts.push_back(i + 1);
    }
  }
  return starts;
}

// Whether both ends of the selection are character starts.
void CheckSelection(const MemoText& text) {
  const std::string_view bytes = text.bytes();
  std::vector<bool> starts(bytes.size() + 1, false);
  for (size_t line = 0; line < text.LineCount(); ++line) {
    const std::string_view content = text.LineBytes(line);
    for (size_t q = 0; q < content.size(); q += text.codec().DecodeStep(content, q).length) {
      starts[text.LineStart(line) + q] = true;
    }
    starts[text.LineEnd(line)] = true;
  }
  if (!starts[text.anchor()] || !starts[text.caret()]) Fail("selection inside a character", bytes);
}

void Check(const MemoText& text, bool any) {
  const std::string_view bytes = text.bytes();
  const std::vector<size_t> expected = CountStarts(bytes, any);
  if (text.LineCount() != expected.size()) Fail("line count", bytes);
  std::string joined;
  size_t longest = 0;
  for (size_t line = 0; line < text.LineCount(); ++line) {
    if (text.LineStart(line) != expected[line]) Fail("line start", bytes);
    joined.append(text.LineBytes(line)).append(text.LineBreak(line));
    longest = std::max(longest, text.LineColumns(line));
  }
  if (joined != bytes) Fail("lines and breaks do not make up the text", bytes);
  if (text.LongestLine() != longest) Fail("longest line", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool any = (data[0] & 2) != 0;
  MemoText text((data[0] & 1) ? MemoCodec::Charset::kBig5 : MemoCodec::Charset::kDefault,
                any ? MemoCodec::LineEnds::kAny : MemoCodec::LineEnds::kCrLf);
  Check(text, any);
  size_t at = 1;
  for (int step = 0; step < kMaxSteps && at + kStepHeader <= size; ++step) {
    const uint8_t* h = data + at;
    const size_t anchor = static_cast<size_t>(h[1] | h[2] << 8) % (text.size() + 1);
    const size_t caret = static_cast<size_t>(h[3] | h[4] << 8) % (text.size() + 1);
    const size_t length = std::min<size_t>(h[5], size - at - kStepHeader);
    const std::string_view payload(reinterpret_cast<const char*>(h + kStepHeader), length);
    at += kStepHeader + length;
    text.Select(anchor, caret);
    CheckSelection(text);
    switch (h[0] % 5) {
      case 0: text.ReplaceSelection(payload); break;
      case 1: text.Append(payload); break;
      case 2: text.Type(payload); break;
      case 3: text.DeleteBackward(); break;
      default: text.DeleteForward(); break;
    }
    Check(text, any);
  }
  const std::string last(text.bytes());
  while (text.Undo()) {
    Check(text, any);
    CheckSelection(text);  // the selection the edit replaced
  }
  if (!text.empty()) Fail("undoing everything", text.bytes());
  while (text.Redo()) Check(text, any);
  if (text.bytes() != last) Fail("redoing everything", text.bytes());
  return 0;
}
