// MemoText is the text of a multi-line edit control (ByteMemo), without the
// window: its bytes, where each line starts, the selection, the edits and
// their undo history. The window only paints it and turns keys and mouse
// actions into the operations below.
//
// Positions and lengths are in bytes. A line ends at a line break of the
// codec's rule (MemoCodec::LineEnds): CR LF, or under kAny also a lone LF
// or a lone CR; the break belongs to the line but is not shown, and the last
// line has none. The bytes are shown as characters of one MemoCodec
// character set: a character takes one byte, or two (a Big5 pair; a CR LF
// line break). The caret and both ends of the selection stand at the start
// of a character, never inside one; the one exception is the caret right
// after an edit whose bytes join the byte after them into one character (a
// Big5 lead byte before a trail byte, a CR before an LF), which stays after
// the bytes put in until it next moves.
//
// Columns place the characters on a fixed-pitch grid: a character takes one
// column per byte (a Big5 pair is a wide character), a TAB reaches the next
// multiple of kTabColumns. Columns depend on the bytes only, not on the
// character set.
//
// Adding bytes at the end costs in proportion to the bytes added; an edit
// elsewhere moves the bytes behind it once. Bytes given to an edit may be
// any bytes, this text's own included. Each edit is one undo step,
// except that characters typed, or deleted with Backspace or Delete, one
// after the other without moving the caret in between, make one step
// together. One thread.
#ifndef POSBRIDGE_PLATFORM_MEMO_MEMOTEXT_H_
#define POSBRIDGE_PLATFORM_MEMO_MEMOTEXT_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/memo/MappedArray.h"
#include "platform/memo/MemoCodec.h"

class MemoText {
 public:
  static constexpr size_t kTabColumns = 8;

  explicit MemoText(MemoCodec::Charset charset = MemoCodec::Charset::kDefault,
                    MemoCodec::LineEnds ends = MemoCodec::LineEnds::kCrLf);

  // ---- Bytes and lines.
  std::string_view bytes() const { return {bytes_.data(), bytes_.size()}; }
  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  size_t LineCount() const { return starts_.size(); }
  size_t LineStart(size_t line) const { return starts_[line]; }
  // Where the line's line break starts; size() for the last line.
  size_t LineEnd(size_t line) const;
  // The line that holds the byte at pos; a pos at or past the end is in the
  // last line.
  size_t LineOf(size_t pos) const;
  // The line's bytes without its line break.
  std::string_view LineBytes(size_t line) const;
  // The line's line break: CR LF, LF or CR; empty for the last line.
  std::string_view LineBreak(size_t line) const;

  // ---- Characters and columns.
  const MemoCodec& codec() const { return codec_; }
  // Shows the same bytes in another character set; a selection end that
  // falls inside a character then takes the whole character.
  void SetCharset(MemoCodec::Charset charset);

  // The start of the character that holds the byte at pos; size() for a pos
  // at or past the end.
  size_t CharStart(size_t pos) const;
  // The start of the character after, or before, the one at pos (a
  // character start); size() and 0 at the ends.
  size_t NextChar(size_t pos) const;
  size_t PrevChar(size_t pos) const;

  // The column of the character start pos within its line.
  size_t Column(size_t pos) const;
  // The columns of a line: those its characters take.
  size_t LineColumns(size_t line) const { return Column(LineEnd(line)); }
  // The most columns any line takes.
  size_t LongestLine() const;
  // The character start of line nearest to the column boundary at column
  // (a fraction: 2.4 lies between columns 2 and 3); the line's end for a
  // column past it.
  size_t PosAtColumn(size_t line, double column) const;

  // One character as the window draws it.
  struct Glyph {
    size_t pos;        // where its bytes start
    size_t column;     // its first column
    size_t columns;    // the columns it takes
    char16_t ch;       // as MemoCodec decodes it; '\t' for a TAB
  };
  // The characters of line that take any column in [first, last).
  std::vector<Glyph> Glyphs(size_t line, size_t first, size_t last) const;

  // The word at pos: the run of characters around it that are all letters
  // and digits, all blanks, or all one other character; a pos at a line's
  // end takes the run before it. Returns [start, end).
  std::pair<size_t, size_t> WordAt(size_t pos) const;
  // The start of the next word, or of the word before: what Ctrl+Right and
  // Ctrl+Left move to. A line end is a stop of its own.
  size_t NextWord(size_t pos) const;
  size_t PrevWord(size_t pos) const;

  // ---- Selection: from anchor to caret, in either order.
  size_t anchor() const { return anchor_; }
  size_t caret() const { return caret_; }
  size_t SelStart() const { return std::min(anchor_, caret_); }
  size_t SelEnd() const { return std::max(anchor_, caret_); }
  bool HasSelection() const { return anchor_ != caret_; }
  std::string SelBytes() const { return std::string(bytes().substr(SelStart(), SelEnd() - SelStart())); }

  // Moves the caret to the character that holds pos; extend keeps the
  // anchor where it is, else the selection is emptied.
  void MoveCaret(size_t pos, bool extend);
  // Selects from anchor to caret, each taken to the start of its character.
  void Select(size_t anchor, size_t caret);
  // Selects length bytes from start; a character cut by either end is
  // selected whole. A start past the end selects nothing at the end.
  void SelectBytes(size_t start, size_t length);
  void SelectAll() { Select(0, size()); }

  // ---- Edits.
  // Replaces the whole text; the caret goes to the start and the undo
  // history is emptied.
  void SetBytes(std::string_view bytes);
  // Adds bytes at the end and puts the caret after them.
  void Append(std::string_view bytes);
  // Replaces the selection (or inserts at the caret) with bytes and puts the
  // caret after them.
  void ReplaceSelection(std::string_view bytes);
  // Replaces the whole text as one edit that can be undone; the caret goes
  // to the start.
  void ReplaceAll(std::string_view bytes);
  // Typing: as ReplaceSelection, but characters typed in a row are one undo
  // step.
  void Type(std::string_view bytes);
  // Backspace and Delete: erase the selection, else the character before,
  // or at, the caret.
  void DeleteBackward();
  void DeleteForward();

  // ---- Undo.
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Takes back the last edit (and restores the selection it replaced), or
  // makes the last undone one again. False when there is none.
  bool Undo();
  bool Redo();
  // While off, edits are not kept; turning it off forgets what was kept.
  void SetUndoEnabled(bool enabled);

 private:
  enum class Kind { kEdit, kTyping, kBackspace, kDelete };
  struct Edit {
    size_t pos;
    std::string removed;
    std::string inserted;
    size_t anchor_before;
    size_t caret_before;
    Kind kind;
  };

  // Replaces count bytes at pos with bytes, keeping the line index.
  void Splice(size_t pos, size_t count, std::string_view bytes);
  // Appends to starts the starts of lines whose line break ends at a byte
  // in [first, last] (last < size()), in order.
  void FindLineStarts(size_t first, size_t last, std::vector<size_t>& starts) const;
  // A kept edit: Splice, the undo step, the caret after the bytes.
  void Change(size_t pos, size_t count, std::string_view bytes, Kind kind);
  // Whether an edit of kind at pos, removing count bytes and inserting
  // inserted, continues the last step; if so, adds it to that step.
  bool Merge(Kind kind, size_t pos, size_t count, std::string_view inserted);
  // The character end of the byte at pos - 1: pos when pos is a character
  // start, else the end of the character that holds it.
  size_t CharEndAfter(size_t pos) const;
  // Where decoding may start to find the character that holds pos.
  size_t SyncPoint(size_t line_start, size_t pos) const;
  // Columns a line takes, for the longest-line bookkeeping.
  size_t ColumnsOf(std::string_view line) const;
  // Adds the lines from first to last to the longest-line count, or takes
  // them out of it.
  void CountLines(size_t first, size_t last, bool add) const;
  void SetSelection(size_t anchor, size_t caret);

  MemoCodec codec_;
  // Both grow without copying what they hold: adding lines at the end never
  // stops the window for longer than the new lines take.
  MappedArray<char> bytes_;
  // starts_[i]: where line i starts; starts_[0] == 0, never empty.
  MappedArray<size_t> starts_;
  // The most columns of any line, and how many lines have that many: an
  // edit counts the lines it changes out and in again, and only when the last
  // of the longest lines got shorter are all lines counted, when next asked.
  mutable size_t longest_ = 0;
  mutable size_t longest_lines_ = 1;
  mutable bool longest_known_ = true;

  size_t anchor_ = 0;
  size_t caret_ = 0;

  std::vector<Edit> undo_;
  std::vector<Edit> redo_;
  bool undo_enabled_ = true;
  // The last step may take more typing or deleting: nothing moved the caret
  // since it.
  bool merge_open_ = false;
};

#endif  // POSBRIDGE_PLATFORM_MEMO_MEMOTEXT_H_
