/*
 * Measures a font once in the constructor to get two base values. It then scales dialog units by
 * them, rounding each coordinate and size separately.
 */
#include "platform/control/qt/DialogUnits.h"

#include <QFontMetrics>

namespace platform {

namespace {

// The text Windows measures for a font's average character width.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

int MulDiv(int value, int numerator, int denominator) {
  // Rounds to nearest for non-negative input; for example (10 × 7 + 2) / 4 = 18.
  return (value * numerator + denominator / 2) / denominator;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // For example, an alphabet advance of 364 gives 364 / 26 = 14, then (14 + 1) / 2 = 7.
  base_x_ = (metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) / 26 + 1) / 2;
  base_y_ = metrics.height();
}

QFont DialogUnits::Font(const QString& family, int points) {
  QFont font(family);
  font.setPointSize(points);
  return font;
}

int DialogUnits::X(int units) const { return MulDiv(units, base_x_, 4); }

// For example, a height of 16 makes 8 vertical units (8 × 16 + 4) / 8 = 16 pixels.
int DialogUnits::Y(int units) const { return MulDiv(units, base_y_, 8); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(y), X(width), Y(height));
}

QSize DialogUnits::Size(int width, int height) const { return QSize(X(width), Y(height)); }

}  // namespace platform
