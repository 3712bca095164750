/*
 * Checks MemoText against simple recountings. Starts scans the bytes for line breaks, and
 * CharStarts decodes a whole string with the text's own codec. The tests compare the line index,
 * character walking, columns, glyphs, words and undo history that the text keeps with these
 * recountings or with fixed expectations. One test makes hundreds of seeded random edits under
 * each character set and line-end rule, undoing and redoing each one.
 */
#include "platform/memo/MemoText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Charset = MemoCodec::Charset;
using LineEnds = MemoCodec::LineEnds;

// Where the lines of bytes start, counted afresh: after each CR LF, and
// under kAny also after each lone LF and lone CR.
std::vector<size_t> Starts(std::string_view bytes, LineEnds ends = LineEnds::kCrLf) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A CR LF is taken first, so under kAny its LF doesn't start a second line; ++i steps onto the
    // LF, and the start is after it.
    const bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (crlf) {
      starts.push_back(++i + 1);
    } else if (ends == LineEnds::kAny && (bytes[i] == '\r' || bytes[i] == '\n')) {
      starts.push_back(i + 1);
    }
  }
  return starts;
}

std::vector<size_t> Starts(const MemoText& text) {
  std::vector<size_t> starts;
  for (size_t line = 0; line < text.LineCount(); ++line) starts.push_back(text.LineStart(line));
  return starts;
}

// The character starts of bytes, by decoding them whole.
std::vector<size_t> CharStarts(const MemoCodec& codec, const std::string& bytes) {
  std::vector<size_t> starts;
  // Each length comes from DecodeStep; size() is appended so the last character has an end.
  for (size_t pos = 0; pos < bytes.size(); pos += codec.DecodeStep(bytes, pos).length) starts.push_back(pos);
  starts.push_back(bytes.size());
  return starts;
}

TEST(MemoTextTest, LineIndexFollowsEveryEdit) {
  struct Case {
    const char* name;
    std::string before;
    size_t from, to;  // selection replaced
    std::string with;
    std::string after;
    LineEnds ends = LineEnds::kCrLf;
  };
  // Each case selects [from, to) and replaces it with the given bytes. In "a\rX\nb" under kCrLf
  // neither byte breaks a line, but deleting X pairs the CR with the LF, so a line starts at 4.
  const Case cases[] = {
      {"append a line", "a\r\nb", 4, 4, "c\r\n", "a\r\nbc\r\n"},
      {"LF after a lone CR joins a line break", "ab\r", 3, 3, "\n", "ab\r\n"},
      {"deleting between CR and LF makes a line break", "a\rX\nb", 2, 3, "", "a\r\nb"},
      {"inserting before LF after CR", "a\rX\nb", 2, 2, "\n", "a\r\nX\nb"},
      {"a CR before a line break", "a\r\nb", 1, 1, "\r", "a\r\r\nb"},
      {"removing a line break joins lines", "a\r\nb\r\nc", 1, 3, "", "ab\r\nc"},
      {"replacing across lines", "one\r\ntwo\r\nthree", 2, 10, "X\r\nY\r\nZ", "onX\r\nY\r\nZthree"},
      {"everything", "a\r\nb\r\n", 0, 6, "", ""},
      // Lone LF and CR break lines too.
      {"LF after a lone CR joins its line break", "ab\rcd", 3, 3, "\n", "ab\r\ncd", LineEnds::kAny},
      {"deleting what stands between CR and LF pairs them", "ab\rx\ncd", 3, 4, "", "ab\r\ncd", LineEnds::kAny},
      {"a CR LF replaced by a CR", "ab\r\ncd", 2, 4, "\r", "ab\rcd", LineEnds::kAny},
      {"a CR at the end starts an empty line", "ab", 2, 2, "\r", "ab\r", LineEnds::kAny},
      {"CR before the LF of a line start", "a\nb", 1, 1, "\r", "a\r\nb", LineEnds::kAny},
      {"breaks of every kind", "x", 0, 1, "1\n2\r3\r\n\n\r", "1\n2\r3\r\n\n\r", LineEnds::kAny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoText text(Charset::kDefault, c.ends);
    text.SetBytes(c.before);
    text.Select(c.from, c.to);
    text.ReplaceSelection(c.with);
    EXPECT_EQ(text.bytes(), c.after);
    // The index kept by Splice must equal a fresh count of the new bytes.
    EXPECT_EQ(Starts(text), Starts(c.after, c.ends));
    EXPECT_EQ(text.caret(), c.from + c.with.size());
    // Each line's bytes and its line break make up the text.
    std::string lines;
    for (size_t line = 0; line < text.LineCount(); ++line) {
      lines += std::string(text.LineBytes(line)) + std::string(text.LineBreak(line));
    }
    EXPECT_EQ(lines, c.after);
    // One undo restores both the bytes and the index.
    ASSERT_TRUE(text.Undo());
    EXPECT_EQ(text.bytes(), c.before);
    EXPECT_EQ(Starts(text), Starts(c.before, c.ends));
  }
}

// Random edits of bytes rich in CR, LF, TAB and Big5 lead bytes, under both
// line-end rules: the line index always equals one counted afresh,
// positions stay character starts, each edit undoes to the text before it
// and redoes to the text after it, and undoing everything gives the first
// text back.
TEST(MemoTextTest, RandomEditsKeepTheIndexAndUndo) {
  const char alphabet[] = {'a', '\r', '\n', '\t', '\xA4', '\x40', ' '};
  const struct {
    Charset charset;
    LineEnds ends;
    unsigned seed;
  } runs[] = {
      {Charset::kDefault, LineEnds::kCrLf, 1251},
      {Charset::kBig5, LineEnds::kCrLf, 136},
      {Charset::kDefault, LineEnds::kAny, 1252},
      {Charset::kBig5, LineEnds::kAny, 137},
  };
  for (const auto& run : runs) {
    const Charset charset = run.charset;
    // Fixed seeds make any failure repeat.
    std::mt19937 rng(run.seed);
    auto piece = [&](size_t max) {
      // A piece has 0 to max bytes, each drawn from the alphabet.
      std::string s(rng() % (max + 1), 'a');
      for (char& c : s) c = alphabet[rng() % sizeof(alphabet)];
      return s;
    };
    MemoText text(charset, run.ends);
    const std::string first = piece(40);
    text.SetBytes(first);
    for (int step = 0; step < 400; ++step) {
      // The random ends may fall inside a pair or a CR LF; the asserts check that Select moved
      // both to character starts.
      text.Select(rng() % (text.size() + 1), rng() % (text.size() + 1));
      ASSERT_EQ(text.SelStart(), text.CharStart(text.SelStart()));
      ASSERT_EQ(text.SelEnd(), text.CharStart(text.SelEnd()));
      const std::string before(text.bytes());
      bool selected = text.HasSelection();
      switch (rng() % 4) {
        case 0: text.ReplaceSelection(piece(6)); break;
        case 1:
          text.Append(piece(6));
          selected = false;  // appending leaves the selection alone
          break;
        case 2: text.DeleteBackward(); break;
        default: text.DeleteForward(); break;
      }
      const std::string after(text.bytes());
      ASSERT_EQ(Starts(text), Starts(after, run.ends)) << step;
      size_t longest = 0;
      for (size_t line = 0; line < text.LineCount(); ++line) longest = std::max(longest, text.LineColumns(line));
      // The widest-line bookkeeping must match a recount of every line.
      ASSERT_EQ(text.LongestLine(), longest) << step;
      // With no selection, an edit that changed nothing kept no step, so there is nothing to undo.
      if (before == after && !selected) continue;  // nothing happened, nothing kept
      ASSERT_TRUE(text.Undo());
      ASSERT_EQ(text.bytes(), before) << step;
      ASSERT_EQ(Starts(text), Starts(before, run.ends)) << step;
      ASSERT_TRUE(text.Redo());
      ASSERT_EQ(text.bytes(), after) << step;
    }
    while (text.Undo()) ASSERT_EQ(Starts(text), Starts(text.bytes(), run.ends));
    EXPECT_EQ(text.bytes(), first);
  }
}

TEST(MemoTextTest, CharactersAreWalkedAsTheCodecDecodesThem) {
  const std::string mixed = "a\r\xA4\xA4\xA4\r\n\xA4\x40\x41\xD7\xE5\xEA\t\n\xA4";
  const struct {
    Charset charset;
    LineEnds ends;
  } runs[] = {
      {Charset::kDefault, LineEnds::kCrLf},
      {Charset::kBig5, LineEnds::kCrLf},
      {Charset::kDefault, LineEnds::kAny},
      {Charset::kBig5, LineEnds::kAny},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.charset == Charset::kBig5 ? "Big5" : "1251");
    SCOPED_TRACE(run.ends == LineEnds::kAny ? "any line end" : "CR LF");
    MemoText text(run.charset, run.ends);
    text.SetBytes(mixed);
    const std::vector<size_t> starts = CharStarts(text.codec(), mixed);
    // NextChar and PrevChar must step between neighbouring starts found by decoding the whole
    // string.
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
      EXPECT_EQ(text.NextChar(starts[i]), starts[i + 1]) << starts[i];
      EXPECT_EQ(text.PrevChar(starts[i + 1]), starts[i]) << starts[i + 1];
      // Every byte inside a character maps to that character's start.
      for (size_t pos = starts[i]; pos < starts[i + 1]; ++pos) EXPECT_EQ(text.CharStart(pos), starts[i]) << pos;
    }
    // Any position past the end maps to size().
    EXPECT_EQ(text.CharStart(99), mixed.size());
    EXPECT_EQ(text.NextChar(mixed.size()), mixed.size());
    EXPECT_EQ(text.PrevChar(0), 0u);
  }
}

TEST(MemoTextTest, SelectBytesTakesCutCharactersWhole) {
  struct Case {
    Charset charset;
    std::string bytes;
    size_t start, length;
    size_t sel_start, sel_end;
  };
  // Each case gives the requested bytes and the selection expected. In "ab\r\ncd", start 3 falls
  // on the LF of the break, so the selection starts at 2 and covers the whole break.
  const Case cases[] = {
      {Charset::kDefault, "ab\r\ncd", 1, 2, 1, 4},   // ends inside the line break
      {Charset::kDefault, "ab\r\ncd", 3, 1, 2, 4},   // starts inside it
      {Charset::kDefault, "ab\r\ncd", 2, 0, 2, 2},   // nothing: the caret
      {Charset::kDefault, "ab\r\ncd", 4, 99, 4, 6},  // a length past the end
      {Charset::kDefault, "ab\r\ncd", 99, 1, 6, 6},  // a start past the end
      {Charset::kBig5, "x\xA4\xA4\xA4\xE5y", 2, 1, 1, 3},  // the trail byte of a pair
      {Charset::kBig5, "x\xA4\xA4\xA4\xE5y", 1, 2, 1, 3},
      {Charset::kBig5, "x\xA4\xA4\xA4\xE5y", 2, 2, 1, 5},  // cuts both pairs
      {Charset::kBig5, "x\xA4\xA4\xA4\xE5y", 3, 0, 3, 3},
      {Charset::kBig5, "\xA4\r\n", 0, 1, 0, 1},  // a lead byte without a trail is one character
  };
  for (const Case& c : cases) {
    MemoText text(c.charset);
    text.SetBytes(c.bytes);
    text.SelectBytes(c.start, c.length);
    EXPECT_EQ(text.SelStart(), c.sel_start) << c.start << "+" << c.length;
    EXPECT_EQ(text.SelEnd(), c.sel_end) << c.start << "+" << c.length;
    EXPECT_EQ(text.caret(), c.sel_end);
    EXPECT_EQ(text.SelBytes(), c.bytes.substr(c.sel_start, c.sel_end - c.sel_start));
  }
}

TEST(MemoTextTest, ChangingTheCharsetKeepsTheBytesAndWidensTheSelection) {
  MemoText text;
  const std::string bytes = "\xA4\xA4\xA4\xE5\r\n\xC8\xF2\xEE\xE3\xEE";
  text.SetBytes(bytes);
  // Under the default character set every byte is a character, so the ends 1 and 3 are valid
  // starts before the switch.
  text.Select(3, 1);  // backwards, cutting the second pair
  text.SetCharset(Charset::kBig5);
  EXPECT_EQ(text.bytes(), bytes);
  // Both ends widen to whole characters, and the backward direction is kept.
  EXPECT_EQ(text.anchor(), 4u);
  EXPECT_EQ(text.caret(), 0u);
  text.SelectAll();
  text.SetCharset(Charset::kDefault);
  // A selection of the whole text stays whole after switching back.
  EXPECT_EQ(text.SelBytes(), bytes);
}

TEST(MemoTextTest, TypingAndDeletingInARowAreOneUndoStep) {
  MemoText text;
  text.SetBytes("abc");
  text.MoveCaret(3, false);
  // The four typed pieces follow one another at the caret and merge into one step.
  for (const char* typed : {"d", "e", "\r\n", "f"}) text.Type(typed);
  EXPECT_EQ(text.bytes(), "abcde\r\nf");
  text.DeleteBackward();
  // The two Backspaces merge as well, and then MoveCaret closes the step.
  text.DeleteBackward();  // the line break, both bytes
  EXPECT_EQ(text.bytes(), "abcde");
  text.MoveCaret(0, false);
  text.DeleteForward();
  text.DeleteForward();
  EXPECT_EQ(text.bytes(), "cde");
  text.Select(0, 1);
  // A non-empty selection makes count nonzero, so X can't merge; Y, typed right after it, merges
  // with X.
  text.Type("X");  // replaces the selection: a step of its own
  text.Type("Y");
  EXPECT_EQ(text.bytes(), "XYde");

  // Four steps: XY, the two Deletes, the two Backspaces and the typing.
  const std::vector<std::string> undone = {"cde", "abcde", "abcde\r\nf", "abc"};
  for (const std::string& expected : undone) {
    ASSERT_TRUE(text.Undo());
    EXPECT_EQ(text.bytes(), expected);
  }
  EXPECT_FALSE(text.CanUndo());
  // Each undo gives back the selection the edit replaced.
  ASSERT_TRUE(text.Redo());
  ASSERT_TRUE(text.Redo());
  ASSERT_TRUE(text.Redo());
  // This undoes the two Deletes, which were made with the caret at 0 and nothing selected.
  ASSERT_TRUE(text.Undo());
  EXPECT_EQ(text.SelBytes(), "");
  EXPECT_EQ(text.caret(), 0u);
  ASSERT_TRUE(text.Redo());
  ASSERT_TRUE(text.Redo());
  // This undoes XY, which replaced the selected c.
  ASSERT_TRUE(text.Undo());
  EXPECT_EQ(text.SelBytes(), "c");
  // A new edit drops what could be redone.
  text.ReplaceSelection("Z");
  EXPECT_FALSE(text.CanRedo());
}

TEST(MemoTextTest, UndoOffKeepsNothingAndSetBytesForgetsTheHistory) {
  MemoText text;
  text.Append("x");
  EXPECT_TRUE(text.CanUndo());
  // Turning undo off drops the step kept for "x".
  text.SetUndoEnabled(false);
  EXPECT_FALSE(text.CanUndo());
  text.Append("line\r\n");
  EXPECT_FALSE(text.CanUndo());
  text.SetUndoEnabled(true);
  text.Append("y");
  EXPECT_TRUE(text.CanUndo());
  text.SetBytes("fresh");
  EXPECT_FALSE(text.CanUndo());
  EXPECT_EQ(text.caret(), 0u);
  // ReplaceAll is kept as an undo step even though the caret goes to the start.
  text.ReplaceAll("all new");
  EXPECT_EQ(text.caret(), 0u);
  ASSERT_TRUE(text.Undo());
  EXPECT_EQ(text.bytes(), "fresh");
}

TEST(MemoTextTest, AnEmptyTextHasOneEmptyLine) {
  MemoText text;
  text.SetBytes("gone");
  text.SetBytes("");  // gives its memory back
  // Even with no bytes there is one line, starting at 0.
  EXPECT_EQ(text.LineCount(), 1u);
  EXPECT_EQ(text.LineColumns(0), 0u);
  EXPECT_EQ(text.LongestLine(), 0u);
  EXPECT_EQ(text.PosAtColumn(0, 3), 0u);
  EXPECT_EQ(text.WordAt(0), std::make_pair(size_t{0}, size_t{0}));
  EXPECT_EQ(text.NextWord(0), 0u);
  EXPECT_TRUE(text.Glyphs(0, 0, 80).empty());
  // With caret 0 and no bytes, neither deletion changes anything, so no step is kept.
  text.DeleteBackward();
  text.DeleteForward();
  EXPECT_FALSE(text.CanUndo());
}

TEST(MemoTextTest, AppendingPutsTheCaretAtTheEnd) {
  MemoText text;
  text.SetUndoEnabled(false);
  std::string all;
  for (int i = 0; i < 1000; ++i) {
    const std::string line = std::string(static_cast<size_t>(i % 50), 'x') + "\r\n";
    text.Append(line);
    all += line;
  }
  EXPECT_EQ(text.bytes(), all);
  // 1000 lines each end in CR LF, which opens an empty 1001st line at the end.
  EXPECT_EQ(text.LineCount(), 1001u);
  EXPECT_EQ(text.LineStart(1000), all.size());
  EXPECT_EQ(text.caret(), all.size());
  // The widest line is i % 50 = 49 x's.
  EXPECT_EQ(text.LongestLine(), 49u);
  EXPECT_EQ(text.LineOf(all.size() - 1), 999u);  // the LF of the last line break
  EXPECT_EQ(text.LineOf(all.size()), 1000u);
}

TEST(MemoTextTest, ColumnsOnTheGrid) {
  struct Case {
    Charset charset;
    std::string line;
    std::vector<size_t> columns;  // the column of each character start, then of the end
  };
  // In "1234567\t\tx" the first TAB goes from 7 only to 8, the second from 8 to 16. In the Big5
  // case the pair takes columns 0 to 1, and the lone lead byte takes one column.
  const Case cases[] = {
      {Charset::kDefault, "ab\tc", {0, 1, 2, 8, 9}},
      {Charset::kDefault, "1234567\t\tx", {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17}},
      {Charset::kBig5, "\xA4\xA4x\t\xA4", {0, 2, 3, 8, 9}},
  };
  for (const Case& c : cases) {
    MemoText text(c.charset);
    text.SetBytes(c.line + "\r\nnext");
    const std::vector<size_t> starts = CharStarts(text.codec(), c.line);
    ASSERT_EQ(starts.size(), c.columns.size());
    for (size_t i = 0; i < starts.size(); ++i) {
      EXPECT_EQ(text.Column(starts[i]), c.columns[i]);
      // A click on a column boundary, or just to its right, lands there.
      EXPECT_EQ(text.PosAtColumn(0, static_cast<double>(c.columns[i])), starts[i]);
      EXPECT_EQ(text.PosAtColumn(0, static_cast<double>(c.columns[i]) + 0.4), starts[i]);
    }
    EXPECT_EQ(text.LineColumns(0), c.columns.back());
    EXPECT_EQ(text.PosAtColumn(0, 500), c.line.size());
  }
}

TEST(MemoTextTest, GlyphsOfAColumnRange) {
  MemoText text(Charset::kBig5);
  text.SetBytes("a\xA4\xA4\x01\t\xA4");
  // Columns: a 0, the pair 1-2, the control byte 3, the TAB 4-7, the lone lead byte 8.
  const std::vector<MemoText::Glyph> glyphs = text.Glyphs(0, 2, 8);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].ch, u'中');
  EXPECT_EQ(glyphs[0].column, 1u);
  EXPECT_EQ(glyphs[0].columns, 2u);
  EXPECT_EQ(glyphs[1].ch, u'\u2401');
  EXPECT_EQ(glyphs[2].ch, u'\t');
  EXPECT_EQ(glyphs[2].pos, 4u);
  EXPECT_EQ(glyphs[2].columns, 4u);
}

TEST(MemoTextTest, WordsForDoubleClickAndCtrlArrows) {
  MemoText text;
  // The expectations below count the five high bytes as word characters under the default
  // character set, so they join "_1" in one word.
  const std::string line = "Item  \xC8\xF2\xEE\xE3\xEE_1 ---- 100.00";
  text.SetBytes(line + "\r\nnext");
  struct Case {
    size_t pos;
    std::string word;
  };
  const Case words[] = {
      {0, "Item"}, {3, "Item"}, {4, "  "}, {7, "\xC8\xF2\xEE\xE3\xEE_1"}, {15, "----"},
      {20, "100"}, {22, "."}, {24, "00"}, {line.size(), "00"},  // the line's end takes the word before
  };
  for (const Case& c : words) {
    const auto [start, end] = text.WordAt(c.pos);
    EXPECT_EQ(line.substr(start, end - start), c.word) << c.pos;
  }
  std::vector<size_t> stops;
  // From 0 the stops are 6, 14, 19, 22, 23, then the line end at 25 and the next line's start at
  // 27, past the CR LF.
  for (size_t pos = 0; pos < line.size() + 2;) stops.push_back(pos = text.NextWord(pos));
  EXPECT_EQ(stops, (std::vector<size_t>{6, 14, 19, 22, 23, line.size(), line.size() + 2}));
  std::vector<size_t> back;
  // From 27, PrevWord at a line start goes back to the previous line's end at 25, then to each
  // word start down to 0.
  for (size_t pos = line.size() + 2; pos > 0;) back.push_back(pos = text.PrevWord(pos));
  EXPECT_EQ(back, (std::vector<size_t>{line.size(), 23, 22, 19, 14, 6, 0}));
}

}  // namespace
