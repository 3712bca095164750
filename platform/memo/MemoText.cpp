/*
 * Keeps the text's bytes in one growable array and the start of every line in a second sorted
 * array, and answers character, column and word questions by decoding a single line at a time with
 * the codec. Every change of bytes, from SetBytes, Change, Undo or Redo, goes through Splice.
 * Splice finds the line starts near the edit again, shifts those after it, and counts the changed
 * lines out of and back into the widest-line tally. Change wraps Splice with undo recording and
 * caret placement, and Undo and Redo replay stored Edits through Splice. Each selection setter
 * clears merge_open_, so any caret move ends the current typing or deleting step.
 */
#include "platform/memo/MemoText.h"

#include <cstring>
#include <functional>

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kTab = '\t';
// Bytes below this are neither a Big5 lead byte nor a trail byte: each is a
// character of its own, and a character starts after it.
constexpr unsigned char kBig5Sync = 0x40;

// With kTabColumns 8, column 3 gives (0 + 1) * 8 = 8 and column 8 gives 16, so a TAB that starts
// on a stop still advances a full 8 columns.
size_t NextTabStop(size_t column) { return (column / MemoText::kTabColumns + 1) * MemoText::kTabColumns; }

// The columns a character at column takes.
size_t ColumnsAt(char first_byte, size_t length, size_t column) {
  // A TAB at column 5 takes 8 - 5 = 3 columns; any other character takes one column per byte, so a
  // two-byte pair is two columns wide.
  return first_byte == kTab ? NextTabStop(column) - column : length;
}

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

// Letters and digits of the scripts the two character sets hold.
bool IsWordChar(char16_t ch) {
  // Below 0x80 only ASCII letters, digits and the underscore are word characters; other ASCII
  // punctuation forms runs of one repeated character through SameRun.
  if (ch < 0x80) {
    return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == u'_';
  }
  return (ch >= 0x00C0 && ch <= 0x024F && ch != 0x00D7 && ch != 0x00F7) ||  // Latin
         (ch >= 0x0370 && ch <= 0x052F) ||                                  // Greek, Cyrillic
         (ch >= 0x3040 && ch <= 0x30FF) ||                                  // kana
         (ch >= 0x3400 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF) ||  // CJK
         (ch >= 0xAC00 && ch <= 0xD7AF) ||                                  // Hangul
         (ch >= 0xFF10 && ch <= 0xFF19) || (ch >= 0xFF21 && ch <= 0xFF3A) ||
         (ch >= 0xFF41 && ch <= 0xFF5A);  // full-width letters and digits
}

// Whether two characters belong to one word run.
bool SameRun(char16_t a, char16_t b) {
  // So "----" is one run, while "-+" is two runs of one character each.
  if (IsWordChar(a)) return IsWordChar(b);
  if (IsBlank(a)) return IsBlank(b);
  return a == b;
}

}  // namespace

MemoText::MemoText(MemoCodec::Charset charset, MemoCodec::LineEnds ends) : codec_(charset, ends) {
  // An empty text is one empty line, so starts_ begins with the 0 that it never loses.
  starts_.push_back(0);
}

size_t MemoText::LineEnd(size_t line) const {
  // The last line, or any index past it, has no break and ends where the text ends.
  if (line + 1 >= starts_.size()) return bytes_.size();
  // The break before the next line: CR LF (a CR before an LF always pairs
  // with it), else a lone LF or CR.
  const size_t next = starts_[line + 1];
  // The second test keeps the CR lookup inside this line: for an empty line ended by a lone LF,
  // the byte before that LF belongs to the previous line's break.
  if (bytes_[next - 1] == kLf && next - 1 > starts_[line] && bytes_[next - 2] == kCr) return next - 2;
  return next - 1;
}

size_t MemoText::LineOf(size_t pos) const {
  return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
}

std::string_view MemoText::LineBytes(size_t line) const {
  return bytes().substr(starts_[line], LineEnd(line) - starts_[line]);
}

std::string_view MemoText::LineBreak(size_t line) const {
  const size_t end = LineEnd(line);
  // For the last line next equals end, so its break is empty.
  const size_t next = line + 1 < starts_.size() ? starts_[line + 1] : end;
  return bytes().substr(end, next - end);
}

// ---- Characters and columns ----

void MemoText::SetCharset(MemoCodec::Charset charset) {
  if (charset == codec_.charset()) return;
  // Line starts don't depend on the character set, so only the codec is rebuilt, and it keeps the
  // same line-end rule.
  codec_ = MemoCodec(charset, codec_.line_ends());
  // The low end moves back to the start of its character, and the high end moves forward to the
  // end of the character holding the byte before it. In the test, Select(3, 1) switched to Big5
  // gives start CharStart(1) = 0 and end CharEndAfter(3) = 4.
  const size_t start = CharStart(SelStart());
  const size_t end = HasSelection() ? CharEndAfter(SelEnd()) : start;
  // Keeps the direction: a forward selection stays forward, and the backward one in the test
  // becomes anchor 4, caret 0.
  if (anchor_ <= caret_) {
    SetSelection(start, end);
  } else {
    SetSelection(end, start);
  }
}

size_t MemoText::SyncPoint(size_t line_start, size_t pos) const {
  // Outside Big5 every byte within a line is a character of its own, so pos is already a start.
  if (codec_.charset() != MemoCodec::Charset::kBig5) return pos;
  // The byte before pos may be the trail of a pair that began earlier. Scanning back to a byte
  // below kBig5Sync finds a place where a character surely starts, and decoding forward from there
  // stays in step.
  for (size_t q = pos; q > line_start; --q) {
    if (static_cast<unsigned char>(bytes_[q - 1]) < kBig5Sync) return q;
  }
  return line_start;
}

size_t MemoText::CharStart(size_t pos) const {
  if (pos >= bytes_.size()) return bytes_.size();
  const size_t line = LineOf(pos);
  const size_t end = LineEnd(line);
  // A pos on either byte of a CR LF maps to the break's start, so the break acts as one character.
  if (pos >= end) return end;  // inside the line break
  const size_t start = starts_[line];
  const std::string_view text = LineBytes(line);
  // Walks characters from the sync point until one covers pos, which happens before the line's end
  // because pos < end. For Big5 "x\xA4\xA4..." and pos 2 the walk starts at 0, steps over x to 1,
  // and the pair at 1 covers 2.
  for (size_t q = SyncPoint(start, pos);;) {
    const size_t length = codec_.DecodeStep(text, q - start).length;
    if (pos < q + length) return q;
    q += length;
  }
}

size_t MemoText::CharEndAfter(size_t pos) const {
  // There is no byte before 0. Otherwise, for the Big5 test text, pos 4 gives
  // NextChar(CharStart(3)) = NextChar(3) = 5.
  if (pos == 0) return 0;
  return NextChar(CharStart(pos - 1));
}

size_t MemoText::NextChar(size_t pos) const {
  if (pos >= bytes_.size()) return bytes_.size();
  const size_t line = LineOf(pos);
  const size_t end = LineEnd(line);
  if (pos >= end) return starts_[line + 1];  // pos < size(): a break follows
  // pos must already be a character start, since decoding begins there.
  return pos + codec_.DecodeStep(LineBytes(line), pos - starts_[line]).length;
}

size_t MemoText::PrevChar(size_t pos) const {
  if (pos == 0) return 0;
  // Positions past the end are taken back to size() first, so the line found is the last.
  pos = std::min(pos, bytes_.size());
  const size_t line = LineOf(pos);
  // At a line start the previous character is the previous line's break. pos > 0 here, so line is
  // at least 1.
  if (pos == starts_[line]) return LineEnd(line - 1);
  return CharStart(pos - 1);
}

size_t MemoText::ColumnsOf(std::string_view line) const {
  // Without a TAB every byte is one column, so the byte count is the answer.
  if (line.empty() || std::memchr(line.data(), kTab, line.size()) == nullptr) return line.size();
  size_t column = 0;
  for (char c : line) column = c == kTab ? NextTabStop(column) : column + 1;
  return column;
}

size_t MemoText::Column(size_t pos) const {
  const size_t line = LineOf(pos);
  // Columns of the line's bytes before pos.
  return ColumnsOf(LineBytes(line).substr(0, pos - starts_[line]));
}

size_t MemoText::LongestLine() const {
  if (!longest_known_) {
    // Recounts every line from zero, so the counting below only adds.
    longest_ = 0;
    longest_lines_ = 0;
    longest_known_ = true;
    CountLines(0, starts_.size() - 1, true);
  }
  return longest_;
}

void MemoText::CountLines(size_t first, size_t last, bool add) const {
  for (size_t line = first; line <= last; ++line) {
    const size_t columns = ColumnsOf(LineBytes(line));
    if (!add) {
      // When counting out, only lines at the current maximum matter. If their count drops to 0,
      // Splice marks the maximum unknown.
      if (columns == longest_) --longest_lines_;
    } else if (columns > longest_) {
      longest_ = columns;
      longest_lines_ = 1;
    } else if (columns == longest_) {
      ++longest_lines_;
    }
  }
}

size_t MemoText::PosAtColumn(size_t line, double column) const {
  const std::string_view text = LineBytes(line);
  size_t at = 0;
  for (size_t q = 0; q < text.size();) {
    const size_t length = codec_.DecodeStep(text, q).length;
    const size_t columns = ColumnsAt(text[q], length, at);
    // Returns this character's start when column lies before its middle. In "ab\tc" the TAB starts
    // at column 2 and takes 6 columns, so column 4.9 returns the TAB's start, while 5.0 moves on
    // to c.
    if (column < static_cast<double>(at) + static_cast<double>(columns) / 2) return starts_[line] + q;
    at += columns;
    q += length;
  }
  return starts_[line] + text.size();
}

std::vector<MemoText::Glyph> MemoText::Glyphs(size_t line, size_t first, size_t last) const {
  std::vector<Glyph> glyphs;
  const std::string_view text = LineBytes(line);
  size_t column = 0;
  // Stops once a character starts at or after last.
  for (size_t q = 0; q < text.size() && column < last;) {
    const MemoCodec::Step step = codec_.DecodeStep(text, q);
    const size_t columns = ColumnsAt(text[q], step.length, column);
    // A character is kept when its right edge passes first, so a wide character that starts left
    // of first is still returned.
    if (column + columns > first) glyphs.push_back({starts_[line] + q, column, columns, step.ch});
    column += columns;
    q += step.length;
  }
  return glyphs;
}

std::pair<size_t, size_t> MemoText::WordAt(size_t pos) const {
  pos = CharStart(pos);
  const size_t line = LineOf(pos);
  const size_t start = starts_[line];
  const size_t end = LineEnd(line);
  // An empty line has only an empty word.
  if (start == end) return {pos, pos};
  if (pos >= end) pos = PrevChar(end);
  const std::vector<Glyph> glyphs = Glyphs(line, 0, SIZE_MAX);
  size_t i = 0;
  while (glyphs[i].pos != pos) ++i;
  size_t lo = i;
  size_t hi = i + 1;
  while (lo > 0 && SameRun(glyphs[i].ch, glyphs[lo - 1].ch)) --lo;
  while (hi < glyphs.size() && SameRun(glyphs[i].ch, glyphs[hi].ch)) ++hi;
  // The run ends at the next glyph's start, or at the line end after the last glyph.
  return {glyphs[lo].pos, hi < glyphs.size() ? glyphs[hi].pos : end};
}

size_t MemoText::NextWord(size_t pos) const {
  pos = CharStart(pos);
  const size_t line = LineOf(pos);
  const size_t end = LineEnd(line);
  // At the line end, NextChar steps over the break to the next line's start, or stays at size().
  if (pos >= end) return NextChar(pos);
  const std::vector<Glyph> glyphs = Glyphs(line, 0, SIZE_MAX);
  size_t i = 0;
  while (glyphs[i].pos != pos) ++i;
  const char16_t first = glyphs[i].ch;
  // From a word or other run, skips the run and then the blanks after it; from blanks, skips only
  // the blanks. "Item  x" from 0 gives 6.
  if (!IsBlank(first)) {
    while (i < glyphs.size() && SameRun(first, glyphs[i].ch)) ++i;
  }
  while (i < glyphs.size() && IsBlank(glyphs[i].ch)) ++i;
  return i < glyphs.size() ? glyphs[i].pos : end;
}

size_t MemoText::PrevWord(size_t pos) const {
  pos = CharStart(pos);
  const size_t line = LineOf(pos);
  // At a line start the stop is the previous line's end, reached through PrevChar.
  if (pos == starts_[line]) return PrevChar(pos);
  const std::vector<Glyph> glyphs = Glyphs(line, 0, SIZE_MAX);
  size_t i = 0;  // glyphs before pos
  while (i < glyphs.size() && glyphs[i].pos < pos) ++i;
  while (i > 0 && IsBlank(glyphs[i - 1].ch)) --i;
  // Only blanks lie before pos, so the stop is the line start.
  if (i == 0) return starts_[line];
  const char16_t last = glyphs[i - 1].ch;
  while (i > 0 && SameRun(last, glyphs[i - 1].ch)) --i;
  return glyphs[i].pos;
}

// ---- Selection ----

void MemoText::SetSelection(size_t anchor, size_t caret) {
  anchor_ = anchor;
  caret_ = caret;
  // Any selection change ends merging; Change sets merge_open_ again after calling this.
  merge_open_ = false;
}

void MemoText::MoveCaret(size_t pos, bool extend) {
  const size_t caret = CharStart(pos);
  SetSelection(extend ? anchor_ : caret, caret);
}

void MemoText::Select(size_t anchor, size_t caret) { SetSelection(CharStart(anchor), CharStart(caret)); }

void MemoText::SelectBytes(size_t start, size_t length) {
  const size_t from = CharStart(start);
  if (length == 0 || from >= bytes_.size()) {
    SetSelection(from, from);
    return;
  }
  // from < size() here, so start < size() as well and the subtraction can't wrap. In "ab\r\ncd",
  // start 1 and length 2 give end 3, and CharEndAfter(3) = 4 takes the whole break.
  const size_t end = start + std::min(length, bytes_.size() - start);
  SetSelection(from, CharEndAfter(end));
}

// ---- Edits ----

void MemoText::FindLineStarts(size_t first, size_t last, std::vector<size_t>& starts) const {
  const char* p = bytes_.data();
  const size_t size = bytes_.size();
  // A line break ends at an LF (after a CR under kCrLf) or, under kAny, at a
  // CR not followed by an LF. Both kinds of byte are found with memchr; the
  // position of the next of each is kept, so every byte is looked at once.
  auto next = [&](char c, size_t from) {
    // Searches only up to last; a search from past last finds nothing.
    const void* at = from <= last ? std::memchr(p + from, c, last + 1 - from) : nullptr;
    return at == nullptr ? SIZE_MAX : static_cast<size_t>(static_cast<const char*>(at) - p);
  };
  const bool any = codec_.line_ends() == MemoCodec::LineEnds::kAny;
  size_t lf = next(kLf, first);
  size_t cr = any ? next(kCr, first) : SIZE_MAX;
  while (lf != SIZE_MAX || cr != SIZE_MAX) {
    if (lf < cr) {
      // Under kAny every LF ends a line; otherwise only an LF right after a CR does.
      if (any || (lf > 0 && p[lf - 1] == kCr)) starts.push_back(lf + 1);
      lf = next(kLf, lf + 1);
    } else {
      // A CR followed by an LF is left to the LF branch, so a CR LF yields one start.
      if (cr + 1 == size || p[cr + 1] != kLf) starts.push_back(cr + 1);
      cr = next(kCr, cr + 1);
    }
  }
}

void MemoText::Splice(size_t pos, size_t count, std::string_view bytes) {
  const std::less<const char*> before;
  // std::less orders any two pointers. Bytes taken from this text are copied first, because
  // Replace moves or overwrites what they point into.
  if (!before(bytes.data(), bytes_.begin()) && before(bytes.data(), bytes_.end())) {
    const std::string own(bytes);  // this text's own bytes, which the edit moves
    Splice(pos, count, own);
    return;
  }
  const size_t old_end = pos + count;
  // A line start depends on the byte before it and, for a lone CR, on the
  // byte at it: the starts from pos (a CR before pos may have lost or found
  // its LF) up to one byte past the edit are found again, the rest move.
  // The lines that change run from the one holding the byte before pos to
  // the one holding the byte after the edit's next.
  const size_t from = std::max<size_t>(pos, 1);
  // Counts the old lines out before Replace changes their bytes. from - 1 is valid because from is
  // at least 1.
  if (longest_known_) CountLines(LineOf(from - 1), LineOf(old_end + 1), false);
  bytes_.Replace(pos, count, bytes.data(), bytes.size());

  // Starts in [from, old_end + 1] are found again. Starts after them only shift by the change in
  // length: replacing 2 bytes with 5 adds 3.
  const auto first = std::lower_bound(starts_.begin(), starts_.end(), from);
  const auto last = std::upper_bound(first, starts_.end(), old_end + 1);
  for (auto it = last; it != starts_.end(); ++it) *it = *it - count + bytes.size();
  std::vector<size_t> found;
  // The search runs from byte from - 1, since a break ending there starts a line at from, through
  // the byte after the new bytes. Each start it finds is at least from, so it fills the gap in
  // order. Inserting "\n" at 3 in "ab\r" under kCrLf finds the LF at 3 after a CR and adds start
  // 4.
  if (!bytes_.empty()) FindLineStarts(from - 1, std::min(pos + bytes.size(), bytes_.size() - 1), found);
  starts_.Replace(static_cast<size_t>(first - starts_.begin()), static_cast<size_t>(last - first), found.data(),
                  found.size());

  if (longest_known_) {
    CountLines(LineOf(from - 1), LineOf(pos + bytes.size() + 1), true);
    // If no line is left with the old maximum, LongestLine recounts everything when next asked.
    longest_known_ = longest_lines_ != 0;
  }
}

bool MemoText::Merge(Kind kind, size_t pos, size_t count, std::string_view inserted) {
  if (!merge_open_ || undo_.empty() || undo_.back().kind != kind) return false;
  Edit& top = undo_.back();
  switch (kind) {
    case Kind::kTyping:
      // Typing continues a step only when it inserts without removing, right where the last typed
      // bytes end.
      if (count != 0 || pos != top.pos + top.inserted.size()) return false;
      top.inserted.append(inserted);
      return true;
    case Kind::kBackspace:
      if (!inserted.empty() || pos + count != top.pos) return false;
      // Merge runs before Splice, so bytes() still holds what Backspace removes. Those bytes go in
      // front, and the step's pos moves back.
      top.removed.insert(0, bytes().substr(pos, count));
      top.pos = pos;
      return true;
    case Kind::kDelete:
      // Delete removes at the same pos each time, so the removed bytes follow the earlier ones.
      if (!inserted.empty() || pos != top.pos) return false;
      top.removed.append(bytes().substr(pos, count));
      return true;
    case Kind::kEdit:
      break;
  }
  return false;
}

void MemoText::Change(size_t pos, size_t count, std::string_view bytes, Kind kind) {
  // An empty edit keeps no undo step and leaves the selection alone.
  if (count == 0 && bytes.empty()) return;
  if (undo_enabled_) {
    if (!Merge(kind, pos, count, bytes)) {
      // Records the bytes and selection before Splice changes them, so Undo can restore both.
      undo_.push_back({pos, std::string(this->bytes().substr(pos, count)), std::string(bytes), anchor_, caret_, kind});
    }
    redo_.clear();
  }
  Splice(pos, count, bytes);
  const size_t caret = pos + bytes.size();
  SetSelection(caret, caret);
  // Must follow SetSelection, which clears the flag. Only typing and deleting leave the step open.
  merge_open_ = kind != Kind::kEdit;
}

void MemoText::SetBytes(std::string_view bytes) {
  bytes_.clear();
  starts_.clear();
  starts_.push_back(0);
  longest_ = 0;
  // An empty text has one line of 0 columns, counted once; Splice then counts the new lines in.
  longest_lines_ = 1;
  longest_known_ = true;
  Splice(0, 0, bytes);
  SetSelection(0, 0);
  undo_.clear();
  redo_.clear();
}

void MemoText::Append(std::string_view bytes) { Change(bytes_.size(), 0, bytes, Kind::kEdit); }

void MemoText::ReplaceSelection(std::string_view bytes) {
  Change(SelStart(), SelEnd() - SelStart(), bytes, Kind::kEdit);
}

void MemoText::ReplaceAll(std::string_view bytes) {
  Change(0, bytes_.size(), bytes, Kind::kEdit);
  // Change left the caret after the new bytes; it moves to the start.
  SetSelection(0, 0);
}

void MemoText::Type(std::string_view bytes) { Change(SelStart(), SelEnd() - SelStart(), bytes, Kind::kTyping); }

void MemoText::DeleteBackward() {
  if (HasSelection()) {
    ReplaceSelection({});
  } else if (caret_ > 0) {
    // PrevChar makes Backspace remove a whole CR LF or a whole pair.
    const size_t from = PrevChar(caret_);
    Change(from, caret_ - from, {}, Kind::kBackspace);
  }
}

void MemoText::DeleteForward() {
  if (HasSelection()) {
    ReplaceSelection({});
  } else if (caret_ < bytes_.size()) {
    Change(caret_, NextChar(caret_) - caret_, {}, Kind::kDelete);
  }
}

// ---- Undo ----

bool MemoText::Undo() {
  if (undo_.empty()) return false;
  Edit edit = std::move(undo_.back());
  undo_.pop_back();
  // Puts the removed bytes back where the inserted ones stand.
  Splice(edit.pos, edit.inserted.size(), edit.removed);
  // Select takes the stored ends to character starts under the current codec.
  Select(edit.anchor_before, edit.caret_before);
  redo_.push_back(std::move(edit));
  return true;
}

bool MemoText::Redo() {
  if (redo_.empty()) return false;
  Edit edit = std::move(redo_.back());
  redo_.pop_back();
  Splice(edit.pos, edit.removed.size(), edit.inserted);
  const size_t caret = edit.pos + edit.inserted.size();
  // As after Change, the caret goes after the inserted bytes.
  SetSelection(caret, caret);
  undo_.push_back(std::move(edit));
  return true;
}

void MemoText::SetUndoEnabled(bool enabled) {
  undo_enabled_ = enabled;
  if (enabled) return;
  undo_.clear();
  redo_.clear();
  merge_open_ = false;
}
