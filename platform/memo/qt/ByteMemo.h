// ByteMemo is a multi-line edit control whose text is bytes (a MemoText):
// our stand-in for the platform's multi-line edit control, used by the
// designer's memo and the journal viewer's panes. The bytes are shown
// through a MemoCodec (Windows-1251, or Big5 for the Taiwan font) and come
// back unchanged. Lines break at CR LF, or under MemoCodec::LineEnds::kAny
// also at a lone LF or CR; Enter and the line breaks of pasted text make
// the bytes of SetNewLine (CR LF unless set). Lengths and positions given here are in
// bytes.
//
// The widget paints only the lines in view, on the fixed-pitch grid of the
// text's columns, with no word wrap and both scroll bars; a byte shown by a
// stand-in (a control byte, a byte the character set lacks) is painted, on
// screen and in print, as a small frame with its two hex digits, whatever
// the font holds. It turns keys and mouse actions into MemoText operations
// (Ctrl+Z and Alt+Backspace undo, Ctrl+Y and Ctrl+Shift+Z redo, on every
// desktop). The selection shows also while
// another control has the focus. Typed and pasted text is encoded to the
// current character set. A stand-in is how a byte is drawn, not what it
// is: Copy and Cut put the selection's own characters on the clipboard as
// its text (MemoCodec::Characters: ESC as U+001B), and beside it the text
// as shown, which a ByteMemo pastes in preference: a copy between text
// areas of one character set keeps every byte (a lone CR or LF that does
// not break a line included) but a line break, which becomes the receiving
// area's. Adding lines at the end costs in proportion to the lines added,
// however long the text is. The right button opens the edit
// control's menu (Undo, Cut, Copy, Paste, Delete, Select All) unless the
// owner asks for a custom one. TAB is typed into the text unless the owner
// lets it move the focus (a box of a dialog).
#ifndef POSBRIDGE_PLATFORM_MEMO_QT_BYTEMEMO_H_
#define POSBRIDGE_PLATFORM_MEMO_QT_BYTEMEMO_H_

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRawFont>
#include <optional>
#include <string>
#include <string_view>

#include "platform/memo/MemoCodec.h"
#include "platform/memo/MemoText.h"

class QMenu;
class QPagedPaintDevice;

class ByteMemo : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit ByteMemo(QWidget* parent = nullptr, MemoCodec::LineEnds ends = MemoCodec::LineEnds::kCrLf);

  std::string Bytes() const { return std::string(text_.bytes()); }
  // Replaces the text; the caret goes to the start, the undo history is
  // emptied.
  void SetBytes(std::string_view bytes);
  // Adds bytes at the end and moves the caret after them, scrolling there.
  void AppendBytes(std::string_view bytes);

  // The selected bytes (empty when nothing is selected).
  std::string SelBytes() const { return text_.SelBytes(); }
  // Replaces the selection (or inserts at the caret) with bytes; undoable.
  void ReplaceSelection(std::string_view bytes);
  // Replaces the whole text with bytes; undoable.
  void ReplaceAll(std::string_view bytes);
  // Selects length bytes from offset start (a character cut by either end
  // is selected whole).
  void SelectBytes(size_t start, size_t length);

  // Shows the same bytes in another character set; the selection stays on
  // the same bytes.
  void SetCharset(MemoCodec::Charset charset);
  const MemoCodec& codec() const { return text_.codec(); }

  // The bytes that Enter types and that a line break of pasted or encoded
  // text becomes.
  void SetNewLine(std::string_view bytes) { new_line_ = bytes; }

  // Whether TAB and Shift+TAB move the focus to the next and previous
  // control instead of typing a TAB (off unless set).
  void SetTabChangesFocus(bool yes) { tab_changes_focus_ = yes; }

  // Bytes as the text shows them, and text as bytes (line breaks as
  // SetNewLine set them).
  QString Show(std::string_view bytes) const;
  std::string Bytes(const QString& text) const;

  const MemoText& text() const { return text_; }
  // A line as it is shown.
  QString LineText(size_t line) const;
  // Where the character at pos starts on screen (viewport coordinates): a
  // point just right of its left edge, halfway down its line.
  QPoint PointOf(size_t pos) const;

  // The state of the edit commands.
  bool isUndoAvailable() const { return text_.CanUndo(); }
  bool canPaste() const;
  bool isEmpty() const { return text_.empty(); }
  // While off, edits are not kept for undo (and what was kept is dropped).
  void setUndoRedoEnabled(bool enabled);

  // The edit control's menu for the current state; the caller owns it.
  QMenu* CreateStandardContextMenu();

  // Prints the whole text in the widget's font, one line after the other,
  // a line longer than the page continuing on the next row; a page holds
  // as many rows as fit, and the device starts a new page for the rest.
  void Print(QPagedPaintDevice* device) const;

 signals:
  // Whether there is a selection to cut or copy, and an edit to undo: sent
  // when either changes.
  void copyAvailable(bool yes);
  void undoAvailable(bool yes);

 public slots:
  void undo();
  void redo();
  void cut();
  void copy();
  void paste();
  // Erases the selection.
  void DeleteSelection();
  void selectAll();
  void clear();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  bool focusNextPrevChild(bool next) override;

 private:
  enum class Move { kLeft, kRight, kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kWordLeft, kWordRight, kTop, kBottom };

  // Keys: a move, an edit command, or typing; false when the key is not ours.
  bool HandleKey(QKeyEvent* event, bool apply);
  void MoveCaret(Move move, bool extend);
  void Type(const QString& text);

  // After an edit: scroll bars, caret in view, repaint.
  void TextChanged();
  // After the caret or the selection moved.
  void CaretMoved();
  // Sends copyAvailable and undoAvailable where they changed.
  void NotifyAvailable();
  void EnsureCaretVisible();
  void UpdateMetrics();
  void UpdateScrollBars();
  void RestartBlink();
  // The selection to the clipboard (mode: a QClipboard::Mode), as text for
  // other programs and as shown for a text area.
  void CopyTo(int mode) const;
  // What a paste inserts from the clipboard: a text area's copy as it was
  // shown, else the plain text with its line ends made '\n'.
  static QString ClipboardText(int mode);

  int VisibleRows() const;
  size_t FirstLine() const;
  size_t PositionAt(QPoint point) const;
  // The caret's place as a 1-pixel wide rectangle of the viewport.
  QRect CaretRect() const;
  void PaintLine(QPainter& painter, size_t line, int top, size_t first_column, size_t last_column) const;

  MemoText text_;
  std::string new_line_{MemoCodec::kCrLfBytes};
  bool tab_changes_focus_ = false;
  bool copy_available_ = false;
  bool undo_available_ = false;
  qreal cell_ = 8;  // the width of a column
  int line_height_ = 16;
  int ascent_ = 12;
  QRawFont raw_font_;
  // The column Up and Down keep to, while they move the caret in a row.
  std::optional<size_t> goal_column_;
  bool caret_shown_ = true;
  QBasicTimer blink_;
  bool selecting_ = false;  // the left button is held after a press in the text
  QPoint mouse_;            // where the mouse was while selecting
  QBasicTimer autoscroll_;
};

#endif  // POSBRIDGE_PLATFORM_MEMO_QT_BYTEMEMO_H_
