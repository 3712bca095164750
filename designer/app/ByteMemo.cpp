/*
 * Converts at every edge: bytes are decoded through codec_ for display, and edited text is encoded
 * back with the same codec. Byte selections map to character positions through CharIndexOfByte.
 * SetCharset measures the text and selection under the old codec before switching, so the bytes,
 * the selection and the scroll position survive the change.
 */
#include "designer/app/ByteMemo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

ByteMemo::ByteMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The selection stays visible while another control has the focus.
  QPalette p = palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
}

QString ByteMemo::Show(const std::string& bytes) const {
  return QString::fromStdU16String(codec_.Decode(bytes));
}

std::string ByteMemo::Bytes(const QString& text) const {
  return codec_.Encode(text.toStdU16String());
}

std::string ByteMemo::Bytes() const { return Bytes(document()->toRawText()); }

void ByteMemo::SetBytes(const std::string& bytes) { setPlainText(Show(bytes)); }

void ByteMemo::AppendBytes(const std::string& bytes) {
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  end.insertText(Show(bytes));
  setTextCursor(end);
}

std::string ByteMemo::SelBytes() const { return Bytes(textCursor().selectedText()); }

void ByteMemo::ReplaceSelection(const std::string& bytes) { textCursor().insertText(Show(bytes)); }

void ByteMemo::ReplaceAll(const std::string& bytes) {
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  all.insertText(Show(bytes));
}

void ByteMemo::SelectBytes(size_t start, size_t length) {
  const std::string all = Bytes();
  const size_t from = codec_.CharIndexOfByte(all, start);
  // The end is the character after the one holding the last byte, so a multibyte character cut at
  // the end is selected whole. A length of 0 gives an empty selection at start.
  const size_t to = length == 0 ? from : codec_.CharIndexOfByte(all, start + length - 1) + 1;
  QTextCursor cursor(document());
  cursor.setPosition(static_cast<int>(from));
  cursor.setPosition(static_cast<int>(to), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

void ByteMemo::SetCharset(MemoCodec::Charset charset) {
  if (charset == codec_.charset()) return;
  const QString text = document()->toRawText();
  const QTextCursor cursor = textCursor();
  // Offsets are taken under the old codec before codec_ is replaced; after the switch the same
  // characters could encode to other bytes.
  const size_t start = Bytes(text.left(cursor.selectionStart())).size();
  const size_t length = Bytes(text.mid(cursor.selectionStart(),
                                       cursor.selectionEnd() - cursor.selectionStart()))
                            .size();
  const std::string bytes = Bytes(text);
  codec_ = MemoCodec(charset);
  // Replacing the text resets the view, so the scroll position is saved first and restored after
  // the selection has moved the view.
  const int scroll = verticalScrollBar()->value();
  SetBytes(bytes);
  SelectBytes(start, length);
  verticalScrollBar()->setValue(scroll);
}
