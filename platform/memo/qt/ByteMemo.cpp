#include "platform/memo/qt/ByteMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

namespace {

// The clipboard format of a copy from the text area: the text as it is
// shown, stand-ins and all (UTF-8), which a text area pastes byte for byte
// where the plain text would lose a lone CR or LF.
constexpr char kShownTextFormat[] = "application/x-posbridge-memo-text";

// Space between the frame and the text.
constexpr int kMargin = 4;
// How often a drag past the edge scrolls the text.
constexpr int kAutoscrollMs = 50;

// A byte shown by a stand-in character (a control byte, or one the
// character set lacks) is drawn as a mark of our own, whatever the font
// holds: a frame with the byte's two hex digits one above the other, in a
// face of 3 x 5 dots. The mark is laid out in units: frame, gap, digit,
// gap, frame across; frame, gap, digit, gap, digit, gap, frame down.
constexpr int kMarkWidth = 7;
// The sums of the layout above: across 1+1+3+1+1 = 7 units, down 1+1+5+1+5+1+1 = 15 units.
constexpr int kMarkHeight = 15;
constexpr int kDigitWidth = 3;
constexpr int kDigitHeight = 5;
// The dots of 0..F, five rows of three, the top row in the high bits.
constexpr unsigned kHexDots[16] = {
    0b111'101'101'101'111, 0b010'110'010'010'111, 0b111'001'111'100'111, 0b111'001'111'001'111,
    0b101'101'111'001'001, 0b111'100'111'001'111, 0b111'100'111'101'111, 0b111'001'001'001'001,
    0b111'101'111'101'111, 0b111'101'111'001'111, 0b010'101'111'101'101, 0b110'101'110'101'110,
    0b011'100'100'100'011, 0b110'101'101'101'110, 0b111'100'111'100'111, 0b111'100'111'100'100,
};

// Draws the mark of byte centred in cell (one column of one row).
void PaintByteMark(QPainter& painter, const QRectF& cell, unsigned char byte, const QColor& color) {
  // The largest square dot that fits both ways; a cell of 9 x 18 gives min(1.29, 1.2) = 1.2,
  // floored to 1, so the mark takes 7 x 15 pixels.
  double unit = std::min(cell.width() / kMarkWidth, cell.height() / kMarkHeight);
  // Whole pixels keep the dots sharp; a cell too small for that shrinks them.
  if (unit >= 1) unit = std::floor(unit);
  // Centres the mark and puts its corner on a whole pixel: a cell at x 100, 9 wide, with unit 1
  // gives 100 + (9 - 7) / 2 = 101.
  const double left = std::round(cell.left() + (cell.width() - kMarkWidth * unit) / 2);
  const double top = std::round(cell.top() + (cell.height() - kMarkHeight * unit) / 2);
  // Takes its position and size in units, counted from the mark's corner.
  auto fill = [&](int x, int y, int width, int height) {
    painter.fillRect(QRectF(left + x * unit, top + y * unit, width * unit, height * unit), color);
  };
  // Top and bottom edges span the full width; the two sides skip the corner rows those edges
  // already filled.
  fill(0, 0, kMarkWidth, 1);
  fill(0, kMarkHeight - 1, kMarkWidth, 1);
  fill(0, 1, 1, kMarkHeight - 2);
  fill(kMarkWidth - 1, 1, 1, kMarkHeight - 2);
  // The high nibble is drawn above the low one: byte 0x3A takes entry 3 for the upper digit and
  // entry 10 for the lower.
  const unsigned digits[2] = {kHexDots[byte >> 4], kHexDots[byte & 0xF]};
  for (int d = 0; d < 2; ++d) {
    for (int row = 0; row < kDigitHeight; ++row) {
      for (int col = 0; col < kDigitWidth; ++col) {
        // Maps a dot to its bit, with the top row in the high bits: row 0, col 0 reads bit 14; row
        // 4, col 2 reads bit 0.
        const int bit = (kDigitHeight - 1 - row) * kDigitWidth + (kDigitWidth - 1 - col);
        // Digits start at x 2, after frame and gap; the first at y 2, the second at y 2 + 6 = 8,
        // so it ends at 12, above the gap at 13 and the frame at 14.
        if ((digits[d] >> bit) & 1) fill(2 + col, 2 + d * (kDigitHeight + 1) + row, 1, 1);
      }
    }
  }
}

}  // namespace

// Starts with the default character set and the given line ends. Both bars always stay shown, so
// the viewport's size does not change with the text. Metrics come before the scroll bars, which
// divide by line_height_ and multiply by cell_.
ByteMemo::ByteMemo(QWidget* parent, MemoCodec::LineEnds ends)
    : QAbstractScrollArea(parent), text_(MemoCodec::Charset::kDefault, ends) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  UpdateMetrics();
  UpdateScrollBars();
}

QString ByteMemo::Show(std::string_view bytes) const { return QString::fromStdU16String(codec().Decode(bytes)); }

std::string ByteMemo::Bytes(const QString& text) const { return codec().Encode(text.toStdU16String(), new_line_); }

// Decodes one line's bytes, as Show does for any bytes.
QString ByteMemo::LineText(size_t line) const {
  return QString::fromStdU16String(codec().Decode(text_.LineBytes(line)));
}

// ---- The text's commands ----

void ByteMemo::SetBytes(std::string_view bytes) {
  // Each command changes text_ and then calls TextChanged, so the scroll ranges, the caret's
  // visibility and the signals follow the new text.
  text_.SetBytes(bytes);
  TextChanged();
}

void ByteMemo::AppendBytes(std::string_view bytes) {
  text_.Append(bytes);
  TextChanged();
}

void ByteMemo::ReplaceSelection(std::string_view bytes) {
  text_.ReplaceSelection(bytes);
  TextChanged();
}

void ByteMemo::ReplaceAll(std::string_view bytes) {
  text_.ReplaceAll(bytes);
  TextChanged();
}

void ByteMemo::SelectBytes(size_t start, size_t length) {
  // A selection leaves the text and its line count as they were, so CaretMoved suffices without
  // new scroll ranges.
  text_.SelectBytes(start, length);
  CaretMoved();
}

void ByteMemo::SetCharset(MemoCodec::Charset charset) {
  // Only repaints: the bytes, caret and scroll ranges are left as they were.
  text_.SetCharset(charset);
  viewport()->update();
}

void ByteMemo::undo() {
  // Undo and Redo return false when there is nothing to do; then nothing is redrawn or signalled.
  if (text_.Undo()) TextChanged();
}

void ByteMemo::redo() {
  if (text_.Redo()) TextChanged();
}

void ByteMemo::CopyTo(int mode) const {
  // mode is a QClipboard::Mode passed as int. Without a selection it returns at once, so an empty
  // selection never clears the clipboard.
  if (!text_.HasSelection()) return;
  const std::string bytes = text_.SelBytes();
  auto* mime = new QMimeData;
  // Two forms: the plain characters for other programs, and the shown text as UTF-8 under the
  // private format. The clipboard takes ownership of mime.
  mime->setText(QString::fromStdU16String(codec().Characters(bytes)));
  mime->setData(QString::fromLatin1(kShownTextFormat), Show(bytes).toUtf8());
  QGuiApplication::clipboard()->setMimeData(mime, static_cast<QClipboard::Mode>(mode));
}

// Prefers the private format, so a copy from a text area comes back with its lone CR or LF. Other
// text has its line ends folded to LF, which Bytes then encodes.
QString ByteMemo::ClipboardText(int mode) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData(static_cast<QClipboard::Mode>(mode));
  if (mime == nullptr) return {};
  const QString shown = QString::fromLatin1(kShownTextFormat);
  if (mime->hasFormat(shown)) return QString::fromUtf8(mime->data(shown));
  // Line ends of other programs: CR LF, CR or LF alone.
  QString text = mime->text();
  // CR LF goes first, or it would become two LFs: "a\r\nb\rc" becomes "a\nb\nc".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  return text;
}

// The system clipboard; mouse selection uses QClipboard::Selection through CopyTo instead.
void ByteMemo::copy() { CopyTo(QClipboard::Clipboard); }

void ByteMemo::cut() {
  // Returns without a selection, so neither copy nor delete runs.
  if (!text_.HasSelection()) return;
  copy();
  DeleteSelection();
}

bool ByteMemo::canPaste() const {
  // True for any text on the clipboard, not only the private format; a paste of empty text still
  // does nothing.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime && mime->hasText();
}

void ByteMemo::paste() {
  const QString pasted = ClipboardText(QClipboard::Clipboard);
  // An empty clipboard leaves the selection in place rather than deleting it.
  if (pasted.isEmpty()) return;
  ReplaceSelection(Bytes(pasted));
}

void ByteMemo::DeleteSelection() {
  // Replacing by no bytes removes the selection; with none, nothing changes.
  if (text_.HasSelection()) ReplaceSelection({});
}

void ByteMemo::selectAll() {
  // Unlike CaretMoved, this leaves the scroll position, the goal column and the blink as they
  // were.
  text_.SelectAll();
  NotifyAvailable();
  viewport()->update();
}

void ByteMemo::setUndoRedoEnabled(bool enabled) {
  text_.SetUndoEnabled(enabled);
  // Lets undoAvailable follow if turning undo off changes CanUndo.
  NotifyAvailable();
}

void ByteMemo::clear() { SetBytes({}); }

void ByteMemo::Type(const QString& typed) {
  // Goes through Bytes, so a typed "\n" becomes the configured line end.
  text_.Type(Bytes(typed));
  TextChanged();
}

// ---- Geometry ----

void ByteMemo::UpdateMetrics() {
  // The width of 'M' is the column width for every character. The line height is rounded up and
  // kept at least 1, since VisibleRows and PositionAt divide by it. raw_font_ serves glyph lookups
  // in PaintLine.
  const QFontMetricsF metrics(font());
  cell_ = metrics.horizontalAdvance(QLatin1Char('M'));
  line_height_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
  ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
  raw_font_ = QRawFont::fromFont(font());
}

// Whole rows below the top margin, at least 1: a viewport 100 high with 16-pixel lines gives (100
// - 4) / 16 = 6.
int ByteMemo::VisibleRows() const { return std::max(1, (viewport()->height() - kMargin) / line_height_); }

// The vertical bar counts lines, not pixels.
size_t ByteMemo::FirstLine() const { return static_cast<size_t>(verticalScrollBar()->value()); }

void ByteMemo::UpdateScrollBars() {
  const int rows = VisibleRows();
  const size_t lines = text_.LineCount();
  QScrollBar* vertical = verticalScrollBar();
  // The range ends where the last line sits in the last visible row: 50 lines in 6 rows give
  // 0..44; text shorter than the view gives 0.
  vertical->setRange(0, static_cast<int>(lines > static_cast<size_t>(rows) ? lines - static_cast<size_t>(rows) : 0));
  vertical->setPageStep(rows);
  vertical->setSingleStep(1);
  // One column more than the longest line: a selected line break shows there.
  const double width = 2 * kMargin + static_cast<double>(text_.LongestLine() + 1) * cell_;
  QScrollBar* horizontal = horizontalScrollBar();
  // The horizontal bar counts pixels: a longest line of 40 with cell 8 gives 8 + 41 * 8 = 336, so
  // a 300-wide viewport scrolls 0..36.
  horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(width)) - viewport()->width()));
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(std::max(1, static_cast<int>(cell_)));
}

size_t ByteMemo::PositionAt(QPoint point) const {
  // Floors, so a point above the margin gives row -1; the line is then clamped to the first or
  // last one. y 40 with 16-pixel lines gives floor(36 / 16) = 2 rows below FirstLine.
  const int row = static_cast<int>(std::floor(static_cast<double>(point.y() - kMargin) / line_height_));
  const auto line = static_cast<size_t>(std::clamp<long long>(
      static_cast<long long>(FirstLine()) + row, 0, static_cast<long long>(text_.LineCount()) - 1));
  // The column may be fractional and goes to PosAtColumn as is, with points left of the text taken
  // as column 0.
  const double column = (point.x() - kMargin + horizontalScrollBar()->value()) / cell_;
  return text_.PosAtColumn(line, std::max(0.0, column));
}

QRect ByteMemo::CaretRect() const {
  const QPoint at = PointOf(text_.caret());
  // One pixel wide, a full line high, just left of PointOf's x; PointOf gives the middle of the
  // row, so half a line is taken off.
  return QRect(at.x() - 1, at.y() - line_height_ / 2, 1, line_height_);
}

QPoint ByteMemo::PointOf(size_t pos) const {
  const auto row = static_cast<long long>(text_.LineOf(pos)) - static_cast<long long>(FirstLine());
  const double x = kMargin + static_cast<double>(text_.Column(pos)) * cell_ - horizontalScrollBar()->value();
  // One pixel right of the column's left edge, at mid-row; lines above FirstLine give negative
  // rows. Column 3 with cell 8 and no scroll gives x 4 + 24 + 1 = 29, so the caret fills pixel 28.
  return QPoint(static_cast<int>(std::floor(x)) + 1, kMargin + static_cast<int>(row) * line_height_ + line_height_ / 2);
}

void ByteMemo::EnsureCaretVisible() {
  const size_t line = text_.LineOf(text_.caret());
  const auto rows = static_cast<size_t>(VisibleRows());
  QScrollBar* vertical = verticalScrollBar();
  if (line < FirstLine()) {
    vertical->setValue(static_cast<int>(line));
  } else if (line >= FirstLine() + rows) {
    vertical->setValue(static_cast<int>(line - rows + 1));
  }
  QScrollBar* horizontal = horizontalScrollBar();
  // Content pixels without the margin, compared with the bar's value; a whole cell after the caret
  // is kept in view.
  const double x = static_cast<double>(text_.Column(text_.caret())) * cell_;
  const double width = viewport()->width() - 2 * kMargin;
  if (x < horizontal->value()) {
    horizontal->setValue(static_cast<int>(x));
  } else if (x + cell_ > horizontal->value() + width) {
    horizontal->setValue(static_cast<int>(std::ceil(x + cell_ - width)));
  }
}

void ByteMemo::TextChanged() {
  // Scroll bars go first: setValue clamps to the range, so EnsureCaretVisible needs the ranges of
  // the new text.
  UpdateScrollBars();
  CaretMoved();
}

void ByteMemo::CaretMoved() {
  // Resets the goal so the next up or down move starts from the caret's own column; MoveCaret sets
  // it again after calling this.
  goal_column_.reset();
  EnsureCaretVisible();
  RestartBlink();
  NotifyAvailable();
  viewport()->update();
}

void ByteMemo::NotifyAvailable() {
  // Signals only on a change, comparing with the flags last sent.
  if (copy_available_ != text_.HasSelection()) {
    copy_available_ = text_.HasSelection();
    emit copyAvailable(copy_available_);
  }
  if (undo_available_ != text_.CanUndo()) {
    undo_available_ = text_.CanUndo();
    emit undoAvailable(undo_available_);
  }
}

void ByteMemo::RestartBlink() {
  // The caret shows at once after each move, and each tick at half the flash time toggles it. With
  // no focus, or a flash time of 0, the timer stops and the caret stays as set.
  caret_shown_ = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
}

// ---- Painting ----

void ByteMemo::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  // Content x at the viewport's left edge, less the margin. For an area 0..299 with no scroll and
  // cell 8, the columns are max(0, floor(-4 / 8)) = 0 to ceil(296 / 8) = 37.
  const int left = horizontalScrollBar()->value() - kMargin;
  const auto first_column = static_cast<size_t>(std::max(0.0, std::floor((area.left() + left) / cell_)));
  const auto last_column = static_cast<size_t>(std::max(0.0, std::ceil((area.right() + 1 + left) / cell_)));
  // Integer division truncates, so the margin's pixels fall in row 0; max keeps the row from going
  // negative.
  const int first_row = std::max(0, (area.top() - kMargin) / line_height_);
  const int last_row = std::max(0, (area.bottom() - kMargin) / line_height_);
  for (int row = first_row; row <= last_row; ++row) {
    const size_t line = FirstLine() + static_cast<size_t>(row);
    // Rows below the text stay blank.
    if (line >= text_.LineCount()) break;
    PaintLine(painter, line, kMargin + row * line_height_, first_column, last_column);
  }
  // Drawn last, over the text, and only with the focus.
  if (hasFocus() && caret_shown_) painter.fillRect(CaretRect(), palette().color(QPalette::Text));
}

void ByteMemo::PaintLine(QPainter& painter, size_t line, int top, size_t first_column, size_t last_column) const {
  // x of column 0 in viewport pixels; x_of adds whole cells from there.
  const double origin = kMargin - horizontalScrollBar()->value();
  auto x_of = [&](size_t column) { return origin + static_cast<double>(column) * cell_; };
  const size_t sel_start = text_.SelStart();
  const size_t sel_end = text_.SelEnd();
  const size_t start = text_.LineStart(line);
  const size_t end = text_.LineEnd(line);
  // The selection, shown the same with or without the focus; a selected
  // line break as one column after the text.
  const bool break_selected = sel_start <= end && sel_end > end;
  // An empty line, where start equals end, is highlighted only when its break is selected.
  if (sel_start < sel_end && sel_end > start && (sel_start < end || break_selected)) {
    const double from = x_of(text_.Column(std::clamp(sel_start, start, end)));
    const double to = x_of(text_.Column(std::min(sel_end, end)) + (break_selected ? 1 : 0));
    painter.fillRect(QRectF(from, top, to - from, line_height_), palette().color(QPalette::Active, QPalette::Highlight));
  }

  // Index 0 for plain text, 1 for selected; the Active group makes the selection look the same
  // with or without the focus.
  const QColor colors[] = {palette().color(QPalette::Text), palette().color(QPalette::Active, QPalette::HighlightedText)};
  const double baseline = top + ascent_;
  // Characters of the fixed-pitch font go out as runs of glyphs at their
  // columns, one run per colour; a stand-in as the byte's mark; others
  // (Chinese) are drawn one by one through the font's fallbacks, centred in
  // their columns.
  QList<quint32> glyphs;
  QList<QPointF> positions;
  int run_color = 0;
  // Glyph positions carry only x; the baseline is the run's origin. One pen serves a whole run, so
  // a colour change must flush first.
  auto flush = [&] {
    if (glyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(raw_font_);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.setPen(colors[run_color]);
    painter.drawGlyphRun(QPointF(0, baseline), run);
    glyphs.clear();
    positions.clear();
  };
  const QFontMetricsF metrics(font());
  for (const MemoText::Glyph& g : text_.Glyphs(line, first_column, last_column)) {
    // Spaces and tabs draw nothing; their columns still come from Glyphs.
    if (g.ch == u' ' || g.ch == u'\t') continue;
    // Chosen by byte position, so a character is selected when its first byte is.
    const int color = g.pos >= sel_start && g.pos < sel_end ? 1 : 0;
    if (const std::optional<unsigned char> byte = MemoCodec::StandInByte(g.ch)) {
      PaintByteMark(painter, QRectF(x_of(g.column), top, cell_, line_height_), *byte, colors[color]);
      continue;
    }
    const QChar ch(g.ch);
    quint32 index = 0;
    int count = 1;
    // Index 0, or an invalid raw font, means no glyph of this font; the character then goes to
    // drawText with its fallbacks.
    if (raw_font_.isValid() && !raw_font_.glyphIndexesForChars(&ch, 1, &index, &count)) index = 0;
    if (index != 0) {
      if (color != run_color) flush();
      run_color = color;
      glyphs.append(index);
      positions.append(QPointF(x_of(g.column), 0));
      continue;
    }
    // Centred in its columns: 2 columns of 8 with an advance of 14 give an offset of 1; a wider
    // character starts at its column.
    const double room = static_cast<double>(g.columns) * cell_;
    const double advance = metrics.horizontalAdvance(ch);
    painter.setPen(colors[color]);
    painter.drawText(QPointF(x_of(g.column) + std::max(0.0, (room - advance) / 2), baseline), QString(ch));
  }
  // The last run of the line.
  flush();
}

// ---- Events ----

bool ByteMemo::event(QEvent* event) {
  // Keys the text area handles win over shortcuts of the window.
  if (event->type() == QEvent::ShortcutOverride) {
    // ShortcutOverride comes before window shortcuts are matched; HandleKey with apply false only
    // asks. Accepting it makes the key arrive as a key press, where keyPressEvent applies it.
    auto* key = static_cast<QKeyEvent*>(event);
    if (HandleKey(key, false)) {
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void ByteMemo::resizeEvent(QResizeEvent* event) {
  // A new size changes the visible rows and the width, which both ranges depend on.
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Every paint reads the bar values, so a repaint is all a scroll needs.
void ByteMemo::scrollContentsBy(int, int) { viewport()->update(); }

void ByteMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Metrics first, then the ranges that use them.
  if (event->type() != QEvent::FontChange) return;
  UpdateMetrics();
  UpdateScrollBars();
  viewport()->update();
}

void ByteMemo::keyPressEvent(QKeyEvent* event) {
  // An unhandled key is ignored, so it goes on to the parent.
  if (!HandleKey(event, true)) event->ignore();
}

// Tries moves, commands, undo and redo, word and character deletes, Enter, and then printable
// text, stopping at the first match. With apply false it only reports whether the key is handled.
bool ByteMemo::HandleKey(QKeyEvent* event, bool apply) {
  // A key that moves the caret, the one that extends the selection there.
  struct MoveKey {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Move to;
  };
  using M = Move;
  static const MoveKey kMoves[] = {
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, M::kLeft},
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, M::kRight},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, M::kUp},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, M::kDown},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, M::kPageUp},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, M::kPageDown},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, M::kHome},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, M::kEnd},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, M::kWordLeft},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, M::kWordRight},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, M::kTop},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, M::kBottom},
  };
  for (const MoveKey& key : kMoves) {
    const bool move = event->matches(key.move);
    if (!move && !event->matches(key.select)) continue;
    // A match of the select sequence extends the selection.
    if (apply) MoveCaret(key.to, !move);
    return true;
  }
  struct Command {
    QKeySequence::StandardKey key;
    void (ByteMemo::*run)();
  };
  static const Command kCommands[] = {
      {QKeySequence::Cut, &ByteMemo::cut},             {QKeySequence::Copy, &ByteMemo::copy},
      {QKeySequence::Paste, &ByteMemo::paste},         {QKeySequence::SelectAll, &ByteMemo::selectAll},
  };
  for (const Command& command : kCommands) {
    if (!event->matches(command.key)) continue;
    if (apply) (this->*command.run)();
    return true;
  }
  // Undo and redo keep the edit control's own keys, whichever keys the
  // desktop gives them (an X11 desktop has no Ctrl+Y).
  struct FixedKey {
    QKeyCombination key;
    void (ByteMemo::*run)();
  };
  static const FixedKey kUndoRedo[] = {
      {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), &ByteMemo::undo},
      {QKeyCombination(Qt::AltModifier, Qt::Key_Backspace), &ByteMemo::undo},
      {QKeyCombination(Qt::ControlModifier, Qt::Key_Y), &ByteMemo::redo},
      {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), &ByteMemo::redo},
  };
  // The keypad flag is dropped so keypad keys compare equal; Shift is kept, so Ctrl+Shift+Z stays
  // apart from Ctrl+Z.
  const QKeyCombination pressed(event->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(event->key()));
  for (const FixedKey& fixed : kUndoRedo) {
    if (pressed != fixed.key) continue;
    if (apply) (this->*fixed.run)();
    return true;
  }
  const bool word_before = event->matches(QKeySequence::DeleteStartOfWord);
  if (word_before || event->matches(QKeySequence::DeleteEndOfWord)) {
    if (apply) {
      const size_t caret = text_.caret();
      // An existing selection is deleted as it is; otherwise the span from the caret to the word's
      // edge is selected first, and the single ReplaceSelection deletes it.
      if (!text_.HasSelection()) text_.Select(caret, word_before ? text_.PrevWord(caret) : text_.NextWord(caret));
      ReplaceSelection({});
    }
    return true;
  }
  // Without Shift and the keypad flag, so Shift+Backspace or Shift+Enter count as the plain key.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (event->matches(QKeySequence::Delete) || event->matches(QKeySequence::Backspace) ||
      (event->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier)) {
    if (apply) {
      // Backspace deletes backward; any other key matching Delete deletes forward.
      if (event->key() == Qt::Key_Backspace) {
        text_.DeleteBackward();
      } else {
        text_.DeleteForward();
      }
      TextChanged();
    }
    return true;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
    // Types "\n", which Bytes turns into the configured line end.
    if (apply) Type(QStringLiteral("\n"));
    return true;
  }
  // Returning false leaves Tab to focusNextPrevChild.
  if (tab_changes_focus_ && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) return false;
  const QString typed = event->text();
  // Text with Ctrl, Alt or Meta that nothing above matched is left to shortcuts.
  if (typed.isEmpty() || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
  // Control characters other than tab are refused, so a key whose text is a control character
  // types nothing.
  if (!std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isPrint() || c == u'\t'; })) return false;
  if (apply) Type(typed);
  return true;
}

void ByteMemo::MoveCaret(Move move, bool extend) {
  const size_t caret = text_.caret();
  const size_t line = text_.LineOf(caret);
  // Left or right with a selection and no Shift goes to the selection's edge instead of moving a
  // character.
  const bool collapse = !extend && text_.HasSelection();
  size_t to = caret;
  int lines = 0;  // a move up or down, by lines
  switch (move) {
    case Move::kLeft: to = collapse ? text_.SelStart() : text_.PrevChar(caret); break;
    case Move::kRight: to = collapse ? text_.SelEnd() : text_.NextChar(caret); break;
    case Move::kUp: lines = -1; break;
    case Move::kDown: lines = 1; break;
    case Move::kPageUp: lines = -VisibleRows(); break;
    case Move::kPageDown: lines = VisibleRows(); break;
    case Move::kHome: to = text_.LineStart(line); break;
    case Move::kEnd: to = text_.LineEnd(line); break;
    case Move::kWordLeft: to = text_.PrevWord(caret); break;
    case Move::kWordRight: to = text_.NextWord(caret); break;
    case Move::kTop: to = 0; break;
    case Move::kBottom: to = text_.size(); break;
  }
  if (lines == 0) {
    text_.MoveCaret(to, extend);
    CaretMoved();
    return;
  }
  // The column held across a run of up or down moves: from column 10 down past a 3-column line and
  // down again, the caret returns to column 10.
  const size_t goal = goal_column_.value_or(text_.Column(caret));
  // Clamped to the first and last line, so a page at either end stops there.
  const auto target = static_cast<size_t>(std::clamp<long long>(static_cast<long long>(line) + lines, 0,
                                                                static_cast<long long>(text_.LineCount()) - 1));
  // A page scrolls the view by as many lines as the caret moves.
  if (move == Move::kPageUp || move == Move::kPageDown) {
    // The view moves with the caret; setValue clamps, and EnsureCaretVisible corrects the rest.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
  }
  text_.MoveCaret(text_.PosAtColumn(target, static_cast<double>(goal)), extend);
  CaretMoved();
  // Set after CaretMoved, which clears it.
  goal_column_ = goal;
}

void ByteMemo::mousePressEvent(QMouseEvent* event) {
  const size_t pos = PositionAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton) {
    // Shift extends from the current anchor; mouse_ keeps the point for the autoscroll timer.
    text_.MoveCaret(pos, event->modifiers().testFlag(Qt::ShiftModifier));
    selecting_ = true;
    mouse_ = event->position().toPoint();
    CaretMoved();
  } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    // The X11 way: the middle button pastes what was last selected.
    const QString selected = ClipboardText(QClipboard::Selection);
    // Nothing on the selection clipboard leaves the text as it is; otherwise the bytes go in at
    // the click point.
    if (selected.isEmpty()) return;
    text_.MoveCaret(pos, false);
    ReplaceSelection(Bytes(selected));
  }
}

void ByteMemo::mouseMoveEvent(QMouseEvent* event) {
  // Only a left drag that began with a press here selects.
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  mouse_ = event->position().toPoint();
  text_.MoveCaret(PositionAt(mouse_), true);
  CaretMoved();
  // The autoscroll timer runs only while the pointer is outside the viewport.
  if (viewport()->rect().contains(mouse_)) {
    autoscroll_.stop();
  } else if (!autoscroll_.isActive()) {
    autoscroll_.start(kAutoscrollMs, this);
  }
}

void ByteMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !selecting_) return;
  selecting_ = false;
  autoscroll_.stop();
  // CopyTo does nothing without a selection, so a plain click leaves the selection clipboard as it
  // was.
  if (QGuiApplication::clipboard()->supportsSelection()) CopyTo(QClipboard::Selection);
}

void ByteMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto [start, end] = text_.WordAt(PositionAt(event->position().toPoint()));
  text_.Select(start, end);
  // Cleared so that moves before the release do not extend the word selection.
  selecting_ = false;
  CaretMoved();
  if (QGuiApplication::clipboard()->supportsSelection()) CopyTo(QClipboard::Selection);
}

void ByteMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The caret is drawn only with the focus, so both focus changes repaint.
  RestartBlink();
  viewport()->update();
}

void ByteMemo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  viewport()->update();
}

void ByteMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_.timerId()) {
    caret_shown_ = !caret_shown_;
    // Repaints only the caret's rectangle.
    viewport()->update(CaretRect());
  } else if (event->timerId() == autoscroll_.timerId()) {
    // The caret follows the mouse past the edge, one line or column a tick.
    text_.MoveCaret(PositionAt(mouse_), true);
    CaretMoved();
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void ByteMemo::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is typed; preedit text is not shown.
  if (!event->commitString().isEmpty()) Type(event->commitString());
  event->accept();
}

QVariant ByteMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled: return true;
    // CaretRect is in viewport coordinates; the viewport's offset turns it into the widget's.
    case Qt::ImCursorRectangle: return CaretRect().translated(viewport()->pos());
    case Qt::ImFont: return font();
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// TAB is typed into the text, not a move to the next control, unless the
// owner said otherwise.
bool ByteMemo::focusNextPrevChild(bool next) {
  // False keeps the focus here, so Tab arrives as a key press and is typed.
  return tab_changes_focus_ && QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- The edit control's menu ----

QMenu* ByteMemo::CreateStandardContextMenu() {
  // Parented to this widget; the caller decides when to delete it. Enabled states are read once,
  // when the menu is built.
  auto* menu = new QMenu(this);
  const bool editable = isEnabled();
  const bool selected = text_.HasSelection();
  struct Item {
    const char* text;
    QKeySequence::StandardKey key;
    void (ByteMemo::*run)();
    bool enabled;
  };
  const Item items[] = {
      {"&Undo", QKeySequence::Undo, &ByteMemo::undo, editable && text_.CanUndo()},
      {nullptr, QKeySequence::UnknownKey, nullptr, false},
      {"Cu&t", QKeySequence::Cut, &ByteMemo::cut, editable && selected},
      {"&Copy", QKeySequence::Copy, &ByteMemo::copy, selected},
      {"&Paste", QKeySequence::Paste, &ByteMemo::paste, editable && canPaste()},
      {"&Delete", QKeySequence::UnknownKey, &ByteMemo::DeleteSelection, editable && selected},
      {nullptr, QKeySequence::UnknownKey, nullptr, false},
      {"Select &All", QKeySequence::SelectAll, &ByteMemo::selectAll, !text_.empty()},
  };
  for (const Item& item : items) {
    // An item with no text is a separator.
    if (item.text == nullptr) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(tr(item.text), this, item.run);
    // Delete has UnknownKey, which gives an empty shortcut.
    action->setShortcut(QKeySequence(item.key));
    action->setEnabled(item.enabled);
  }
  return menu;
}

void ByteMemo::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateStandardContextMenu();
  // popup returns at once, so the menu deletes itself when closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// ---- Printing ----

void ByteMemo::Print(QPagedPaintDevice* device) const {
  QPainter painter(device);
  if (!painter.isActive()) return;
  // The font measured for the device's resolution, so cells and rows match the page.
  const QFont font(this->font(), device);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetricsF metrics(font, device);
  const double cell = metrics.horizontalAdvance(QLatin1Char('M'));
  const double row_height = metrics.lineSpacing();
  const QRect page = device->pageLayout().paintRectPixels(device->logicalDpiX());
  // At least one column and one row, however small the page. A line longer than columns wraps: 100
  // columns on an 80-column page print as columns 0..79 and 80..99.
  const auto columns = static_cast<size_t>(std::max(1.0, std::floor(page.width() / cell)));
  const int rows = std::max(1, static_cast<int>(std::floor(page.height() / row_height)));

  int row = 0;  // on this page
  // A run of characters of the font, drawn as one string at its first
  // column; a stand-in is drawn as the byte's mark, a character the font
  // lacks alone, centred in its columns, so the grid holds after it.
  QString run;
  double run_x = 0;
  auto flush = [&](double baseline) {
    if (!run.isEmpty()) painter.drawText(QPointF(run_x, baseline), run);
    run.clear();
  };
  for (size_t line = 0; line < text_.LineCount(); ++line) {
    // Every column of the line at once.
    const std::vector<MemoText::Glyph> glyphs = text_.Glyphs(line, 0, SIZE_MAX);
    size_t row_first = 0;  // the first column of the row being printed
    size_t i = 0;
    // A do-while, so an empty line still takes a row.
    do {
      // A new page before a row that would not fit.
      if (row == rows) {
        device->newPage();
        row = 0;
      }
      const double baseline = row * row_height + metrics.ascent();
      size_t next_column = row_first;  // where the run would go on
      for (; i < glyphs.size() && glyphs[i].column < row_first + columns; ++i) {
        const MemoText::Glyph& g = glyphs[i];
        const double x = static_cast<double>(g.column - row_first) * cell;
        const QChar ch(g.ch);
        const std::optional<unsigned char> byte = MemoCodec::StandInByte(g.ch);
        // A run breaks at a tab, a mark, a wide or missing character, or a jump in columns, as
        // after a tab, so the next run starts at its own column.
        if (g.ch == u'\t' || byte || g.columns != 1 || !metrics.inFont(ch) || g.column != next_column) {
          flush(baseline);
        }
        // A tab draws nothing; its columns stay blank.
        if (g.ch == u'\t') continue;
        if (byte) {
          PaintByteMark(painter, QRectF(x, row * row_height, cell, row_height), *byte, Qt::black);
          continue;
        }
        if (g.columns == 1 && metrics.inFont(ch)) {
          // The run starts at its first character's x; the rest follow at the font's own advances.
          if (run.isEmpty()) run_x = x;
          run.append(ch);
          next_column = g.column + 1;
          continue;
        }
        // A wide or missing character is drawn alone, centred in its columns through the font's
        // fallbacks.
        const double room = static_cast<double>(g.columns) * cell;
        painter.drawText(QPointF(x + std::max(0.0, (room - metrics.horizontalAdvance(ch)) / 2), baseline),
                         QString(ch));
      }
      // Each row ends its run here before the next row's x restarts at 0.
      flush(baseline);
      // i has stopped at the first glyph past this row, so the next row starts with it.
      row_first += columns;
      ++row;
    } while (i < glyphs.size());
  }
}
