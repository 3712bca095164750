/*
 * Draws a receipt with a check mark on a transparent pixmap at 16, 32 and 48 pixels, each from one
 * 32-unit drawing scaled to size, and gathers the three into one QIcon.
 */
#include "checker/app/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Coordinates below use a 32-by-32 grid, so at size 16 a unit is half a pixel and at 48 one and
  // a half.
  painter.scale(size / 32.0, size / 32.0);
  // The receipt.
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(6.5, 2.5, 17, 27));
  painter.setPen(QPen(QColor(120, 120, 120), 1.5));
  // Four lines, at y 8, 12, 16 and 20, stand for printed text.
  for (int y = 8; y <= 20; y += 4) painter.drawLine(QPointF(9, y), QPointF(21, y));
  // The check mark.
  painter.setPen(QPen(QColor(0, 140, 60), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({QPointF(15, 22), QPointF(20, 27), QPointF(29, 14)}));
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(DrawIcon(size));
  return icon;
}
