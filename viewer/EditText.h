// EditText is the text of a multi-line edit control, as bytes, with the
// control's own operations: lines are separated by CR LF (a lone CR or LF
// is text), character indexes count bytes, and text goes in by replacing
// the selection. AppendLine and InsertLine put a text on a line of its own
// with these operations; the parse report is written through them.
#ifndef POSBRIDGE_VIEWER_EDITTEXT_H_
#define POSBRIDGE_VIEWER_EDITTEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

class EditText {
 public:
  EditText() = default;
  explicit EditText(std::string text) : m_text(std::move(text)) {}

  const std::string& Text() const { return m_text; }
  // SetWindowText: replaces the text; the caret goes to the start.
  void SetText(std::string text);

  // EM_GETLINECOUNT: at least 1, an empty text having one empty line.
  long GetLineCount() const;
  // EM_LINEINDEX: the index of the line's first character; -1 when the
  // line does not exist.
  long LineIndex(long line) const;
  // EM_LINELENGTH: the length, without its line break, of the line that
  // holds the character at `index`.
  long LineLength(long index) const;
  // EM_SETSEL (clamped to the text) and EM_REPLACESEL.
  void SetSel(long start, long end);
  void ReplaceSel(std::string_view text);
  // Makes room for `bytes` more bytes of text: replacements that add no
  // more than that, in all, allocate nothing.
  void Reserve(size_t bytes);

 private:
  std::string m_text;
  size_t m_selStart = 0;
  size_t m_selEnd = 0;
};

// Puts `text` and a line break into the empty last line, or a line break
// and `text` behind a last line that is not empty.
void AppendLine(EditText& edit, std::string_view text);

// Puts `text` + CR LF at the start of `line`; where that line does not
// exist, CR LF + `text` at the end of the line before it, unless that one
// is empty or missing too. A negative line does nothing.
void InsertLine(EditText& edit, long line, std::string_view text);

#endif  // POSBRIDGE_VIEWER_EDITTEXT_H_
