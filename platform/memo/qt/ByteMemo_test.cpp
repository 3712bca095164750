// The edit control's mark of a byte shown by a stand-in, read back dot by
// dot from the screen.
#include "platform/memo/qt/ByteMemo.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <string>

#include "testsupport/OffscreenApplication.h"

namespace {

// The mark in units: the frame, then the two hex digits one above the
// other in 3 x 5 dots.
constexpr int kMarkWidth = 7;
constexpr int kMarkHeight = 15;

// The rows of the mark drawn in picture, '#' for a dot: the smallest box
// around the pixels darker than mid grey, read at the centre of each unit.
std::string ReadMark(const QImage& picture) {
  QRect box;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (qGray(picture.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    }
  }
  if (box.width() % kMarkWidth != 0 || box.height() % kMarkHeight != 0) return "no mark";
  const int unit = box.width() / kMarkWidth;
  std::string rows;
  for (int row = 0; row < kMarkHeight; ++row) {
    for (int col = 0; col < kMarkWidth; ++col) {
      const QPoint at = box.topLeft() + QPoint(col * unit + unit / 2, row * unit + unit / 2);
      rows += qGray(picture.pixel(at)) < 128 ? '#' : '.';
    }
    rows += '\n';
  }
  return rows;
}

TEST(ByteMemoTest, EscapeIsDrawnAsAFrameWithOneAboveB) {
  testsupport::OffscreenApplication("platformmemoqt_test");
  ByteMemo memo;
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(13);
  memo.setFont(font);
  memo.resize(200, 100);
  memo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
  memo.SetBytes("A\x1B" "B");
  const QPoint from = memo.PointOf(1);
  const QPoint to = memo.PointOf(2);
  const QImage cell = memo.viewport()->grab(QRect(from.x() - 1, 0, to.x() - from.x(), 2 * from.y())).toImage();
  EXPECT_EQ(ReadMark(cell),
            "#######\n"
            "#.....#\n"
            "#..#..#\n"
            "#.##..#\n"
            "#..#..#\n"
            "#..#..#\n"
            "#.###.#\n"
            "#.....#\n"
            "#.##..#\n"
            "#.#.#.#\n"
            "#.##..#\n"
            "#.#.#.#\n"
            "#.##..#\n"
            "#.....#\n"
            "#######\n");
}

// A text area's copy: its own characters for other programs, and every
// byte for a text area that pastes it (the designer's memo, CR LF breaks;
// Tallyview's panes, any line end), in both character sets.
TEST(ByteMemoTest, CopyGivesTheCharactersAndATextAreaPastesTheBytes) {
  testsupport::OffscreenApplication("platformmemoqt_test");
  using namespace std::string_literals;
  using Charset = MemoCodec::Charset;
  using LineEnds = MemoCodec::LineEnds;
  const struct {
    std::string bytes;
    Charset from_charset;
    LineEnds from_ends;
    Charset to_charset;
    LineEnds to_ends;
    std::u16string copied;  // the clipboard's text
    std::string pasted;
  } cases[] = {
      {"A\x1B" "E\x98\r\x00" "B\n\x7F\t\xC8\r\n"s, Charset::kDefault, LineEnds::kCrLf, Charset::kDefault,
       LineEnds::kCrLf, u"A\x1B" "E\u0098\r\u2400" "B\n\x7F\tИ\n", "A\x1B" "E\x98\r\x00" "B\n\x7F\t\xC8\r\n"s},
      {"a\x1B\rb\nc\r\n", Charset::kDefault, LineEnds::kCrLf, Charset::kDefault, LineEnds::kAny,
       u"a\x1B\rb\nc\n", "a\x1B\rb\nc\r\n"},
      {"\xA4\xA4\x1B\x98\xA4", Charset::kBig5, LineEnds::kCrLf, Charset::kBig5, LineEnds::kCrLf,
       u"中\x1B\uF798\uF7A4", "\xA4\xA4\x1B\x98\xA4"},
      // A pane breaks lines at a lone CR; the designer's memo makes each CR LF.
      {"a\rb\x98", Charset::kDefault, LineEnds::kAny, Charset::kDefault, LineEnds::kCrLf, u"a\nb\u0098",
       "a\r\nb\x98"},
  };
  for (const auto& c : cases) {
    ByteMemo from(nullptr, c.from_ends);
    from.SetCharset(c.from_charset);
    from.SetBytes(c.bytes);
    QTest::keyClick(&from, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&from, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), c.copied) << c.bytes;
    ByteMemo to(nullptr, c.to_ends);
    to.SetCharset(c.to_charset);
    QTest::keyClick(&to, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(to.Bytes(), c.pasted) << c.bytes;
  }
}

// Text another program put on the clipboard: its characters in the text
// area's character set, and a stand-in pasted back is its byte, as ever.
TEST(ByteMemoTest, PastedTextOfOtherPrograms) {
  testsupport::OffscreenApplication("platformmemoqt_test");
  using Charset = MemoCodec::Charset;
  const struct {
    Charset charset;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {Charset::kDefault, u"\x1B" "E Итого", "\x1B" "E \xC8\xF2\xEE\xE3\xEE"},
      {Charset::kDefault, u"\u241B" "E\uF798", "\x1B" "E\x98"},
      {Charset::kDefault, u"\u0098\u0081中", "\x98??"},
      {Charset::kDefault, u"x\r\ny\rz\n", "x\r\ny\r\nz\r\n"},
      {Charset::kBig5, u"中\u0098\uF7A4\x1B", "\xA4\xA4?\xA4\x1B"},
  };
  for (const auto& c : cases) {
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(c.text));
    ByteMemo memo;
    memo.SetCharset(c.charset);
    memo.paste();
    EXPECT_EQ(memo.Bytes(), c.bytes) << c.bytes;
  }
}

}  // namespace
