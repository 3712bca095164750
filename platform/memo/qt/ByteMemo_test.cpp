// The edit control's mark of a byte shown by a stand-in, read back dot by
// dot from the screen.
#include "platform/memo/qt/ByteMemo.h"

#include <gtest/gtest.h>

#include <QImage>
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

}  // namespace
