/*
 * Implements EditText's line and selection operations over its byte string, with CR LF as the only
 * line break, and builds InsertLine and AppendLine on top of them. Line positions are not stored:
 * GetLineCount, LineIndex and LineLength scan for CR LF on every call. InsertLine and AppendLine
 * change the text only through SetSel and ReplaceSel.
 */
#include "viewer/EditText.h"

#include <algorithm>

namespace {
constexpr std::string_view kLineBreak = "\r\n";
}  // namespace

void EditText::SetText(std::string text) {
  m_text = std::move(text);
  m_selStart = m_selEnd = 0;
}

long EditText::GetLineCount() const {
  // Starting from 1 makes an empty text, or one with no CR LF, a single line; each break adds one.
  long count = 1;
  for (size_t pos = m_text.find(kLineBreak); pos != std::string::npos;
       pos = m_text.find(kLineBreak, pos + kLineBreak.size())) {
    ++count;
  }
  return count;
}

long EditText::LineIndex(long line) const {
  if (line < 0) return -1;
  size_t index = 0;
  for (long i = 0; i < line; ++i) {
    const size_t pos = m_text.find(kLineBreak, index);
    if (pos == std::string::npos) return -1;
    index = pos + kLineBreak.size();
  }
  return static_cast<long>(index);
}

long EditText::LineLength(long index) const {
  // An index equal to the size is accepted, so the index of an empty last line (for example 4 in
  // "ab\r\n") gives length 0 and not an error.
  if (index < 0 || static_cast<size_t>(index) > m_text.size()) return 0;
  // The line holding `index` starts after the last break before it.
  const size_t at = static_cast<size_t>(index);
  size_t begin = 0;
  if (at >= kLineBreak.size()) {
    // The search starts at the latest place a break could start and still end at or before `at`.
    // For "a\r\n\r\nbcd" and index 5 it starts at 3, finds the break there, and sets begin to 5;
    // end is the size, 8, so the length is 3.
    const size_t pos = m_text.rfind(kLineBreak, at - kLineBreak.size());
    if (pos != std::string::npos) begin = pos + kLineBreak.size();
  }
  const size_t end = std::min(m_text.find(kLineBreak, at), m_text.size());
  return static_cast<long>(end - begin);
}

void EditText::SetSel(long start, long end) {
  const auto clamp = [this](long v) {
    return std::min(static_cast<size_t>(std::max(v, 0L)), m_text.size());
  };
  m_selStart = clamp(start);
  m_selEnd = clamp(end);
  if (m_selStart > m_selEnd) std::swap(m_selStart, m_selEnd);
}

void EditText::ReplaceSel(std::string_view text) {
  m_text.replace(m_selStart, m_selEnd - m_selStart, text);
  // The caret moves to just behind the inserted text, so the next ReplaceSel inserts after it.
  m_selStart = m_selEnd = m_selStart + text.size();
}

void EditText::Reserve(size_t bytes) { m_text.reserve(m_text.size() + bytes); }

void InsertLine(EditText& edit, long line, std::string_view text) {
  if (line < 0) return;
  const long index = edit.LineIndex(line);
  if (index >= 0) {
    // Two replacements of the (empty) selection, the caret moving behind
    // each: the same as one with text + CR LF, without copying the text.
    edit.SetSel(index, index);
    edit.ReplaceSel(text);
    edit.ReplaceSel(kLineBreak);
    return;
  }
  // Line `line` does not exist, so the text can only go behind the line before it.
  const long previous = edit.LineIndex(line - 1);
  if (previous < 0) return;
  const long length = edit.LineLength(previous);
  // An empty previous line means the text already ends in CR LF, or is empty, and nothing is
  // inserted.
  if (length == 0) return;
  edit.SetSel(previous + length, previous + length);
  edit.ReplaceSel(kLineBreak);
  edit.ReplaceSel(text);
}

void AppendLine(EditText& edit, std::string_view text) {
  const long count = edit.GetLineCount();
  const long lastLength = edit.LineLength(edit.LineIndex(count - 1));
  InsertLine(edit, lastLength == 0 ? count - 1 : count, text);
}
