/*
 * Carries out CDC drawing on the QPainter given at construction, which it does not own. A null
 * painter makes every call return FALSE. A stock brush handle is turned into an index into a fixed
 * QBrush table.
 */
#include "platform/control/qt/CPainterDC.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QRect>

namespace {

// The stock brushes in GetStockObject's order.
const QBrush& StockBrush(int index) {
  // Ordered as the stock brush indexes 0 to 5; StockObjectIndex keeps callers inside that range.
  static const QBrush kBrushes[] = {
      QBrush(QColor(0xFF, 0xFF, 0xFF)), QBrush(QColor(0xC0, 0xC0, 0xC0)),
      QBrush(QColor(0x80, 0x80, 0x80)), QBrush(QColor(0x40, 0x40, 0x40)),
      QBrush(QColor(0x00, 0x00, 0x00)), QBrush(Qt::NoBrush),
  };
  return kBrushes[index];
}

// A zero-width or inverted rectangle counts as empty and is reported as drawn.
bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

}  // namespace

BOOL CPainterDC::FillRect(LPCRECT rect, HBRUSH brush) {
  const int index = platform::StockObjectIndex(brush);
  if (m_painter == nullptr || rect == nullptr || index < 0) return FALSE;
  if (IsEmpty(*rect)) return TRUE;
  // The width is right - left, so left 10 and right 20 fills pixels 10 through 19.
  m_painter->fillRect(QRect(rect->left, rect->top, rect->right - rect->left,
                            rect->bottom - rect->top),
                      StockBrush(index));
  return TRUE;
}

BOOL CPainterDC::Ellipse(LPCRECT rect) {
  if (m_painter == nullptr || rect == nullptr) return FALSE;
  if (IsEmpty(*rect)) return TRUE;
  // The antialiasing hint is saved and restored, so the painter leaves this call as it came in.
  const bool antialiased = m_painter->testRenderHint(QPainter::Antialiasing);
  m_painter->setRenderHint(QPainter::Antialiasing, false);
  // A QRect outline covers width + 1 pixels: one less keeps it inside.
  m_painter->drawEllipse(QRect(rect->left, rect->top, rect->right - rect->left - 1,
                               rect->bottom - rect->top - 1));
  m_painter->setRenderHint(QPainter::Antialiasing, antialiased);
  return TRUE;
}
