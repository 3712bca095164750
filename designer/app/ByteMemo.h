// ByteMemo is the designer's text area: a multi-line editor whose text is
// bytes. The bytes are shown through a MemoCodec (Windows-1251, or Big5 for
// the Taiwan font) and come back unchanged; a line break is CR LF. Lengths
// and positions given here are in bytes.
#ifndef POSBRIDGE_DESIGNER_APP_BYTEMEMO_H_
#define POSBRIDGE_DESIGNER_APP_BYTEMEMO_H_

#include <QPlainTextEdit>
#include <string>

#include "designer/MemoCodec.h"

class ByteMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ByteMemo(QWidget* parent = nullptr);

  std::string Bytes() const;
  void SetBytes(const std::string& bytes);
  // Adds bytes at the end and moves the caret after them, scrolling there.
  void AppendBytes(const std::string& bytes);

  // The selected bytes (empty when nothing is selected).
  std::string SelBytes() const;
  // Replaces the selection (or inserts at the caret) with bytes; undoable.
  void ReplaceSelection(const std::string& bytes);
  // Replaces the whole text with bytes; undoable.
  void ReplaceAll(const std::string& bytes);
  // Selects length bytes from offset start (a character cut by either end
  // is selected whole).
  void SelectBytes(size_t start, size_t length);

  // Shows the same bytes in another character set; the selection stays on
  // the same bytes.
  void SetCharset(MemoCodec::Charset charset);
  const MemoCodec& codec() const { return codec_; }

  QString Show(const std::string& bytes) const;
  std::string Bytes(const QString& text) const;

 private:
  MemoCodec codec_{MemoCodec::Charset::kDefault};
};

#endif  // POSBRIDGE_DESIGNER_APP_BYTEMEMO_H_
