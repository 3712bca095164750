/*
 * Draws the program icon and the tool-bar buttons with QPainter onto transparent pixmaps at run
 * time. The program icon is drawn on a 32-unit grid and scaled to each size; TallyviewIcon bundles
 * versions of 16, 32 and 48 pixels. Each button is drawn for its command at 16 by 15 pixels, and
 * any other command gets an empty, transparent picture.
 */
#include "viewer/app/TallyviewIcons.h"

#include <QPainter>
#include <QPixmap>

#include "viewer/app/Resource.h"

namespace {

constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;

QPixmap DrawProgramIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // For size 16 the factor is 0.5, so a pane 8 units wide becomes 4 pixels.
  painter.scale(size / 32.0, size / 32.0);
  const QColor fills[] = {QColor(255, 255, 255), QColor(255, 246, 214), QColor(226, 240, 255)};
  for (int pane = 0; pane < 3; ++pane) {
    // The panes start at 2.5, 12 and 21.5, so the last one ends at 29.5, inside the 32-unit grid.
    const qreal x = 2.5 + pane * 9.5;
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(fills[pane]);
    painter.drawRect(QRectF(x, 4.5, 8, 23));
    painter.setPen(QPen(QColor(110, 110, 110), 1.2));
    // Draws four rule lines per pane, at y 9, 13, 17 and 21.
    for (int y = 9; y <= 23; y += 4) painter.drawLine(QPointF(x + 2, y), QPointF(x + 6, y));
  }
  return pixmap;
}

void DrawPage(QPainter& painter, const QRectF& page) {
  painter.setPen(QPen(QColor(70, 70, 70), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(page);
  painter.setPen(QPen(QColor(120, 120, 120), 1));
  // The lines run every 2 units and stop short of the bottom edge: a page at top 0.5 with height
  // 10 gets lines at 3.5, 5.5 and 7.5.
  for (qreal y = page.top() + 3; y < page.bottom() - 1; y += 2) {
    painter.drawLine(QPointF(page.left() + 2, y), QPointF(page.right() - 2, y));
  }
}

QPixmap DrawButton(int command) {
  QPixmap pixmap(kButtonWidth, kButtonHeight);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  switch (command) {
    case ID_EDIT_CUT:
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(QColor(40, 40, 40), 1.2));
      painter.drawLine(QPointF(5, 1), QPointF(10, 9));
      painter.drawLine(QPointF(11, 1), QPointF(6, 9));
      painter.setPen(QPen(QColor(30, 30, 160), 1.5));
      painter.drawEllipse(QPointF(4.5, 11), 2.5, 2.5);
      painter.drawEllipse(QPointF(11.5, 11), 2.5, 2.5);
      break;
    case ID_EDIT_COPY:
      // The second page is drawn after the first, so it covers the first page's corner.
      DrawPage(painter, QRectF(1.5, 0.5, 8, 10));
      DrawPage(painter, QRectF(6.5, 4.5, 8, 10));
      break;
    case ID_EDIT_PASTE:
      painter.setPen(QPen(QColor(90, 60, 20), 1));
      painter.setBrush(QColor(190, 140, 60));
      // The .5 offsets put the 1-pixel outlines on whole pixels, so the edges stay sharp without
      // antialiasing.
      painter.drawRect(QRectF(1.5, 1.5, 10, 12));
      painter.setBrush(QColor(200, 200, 200));
      painter.drawRect(QRectF(4.5, 0.5, 4, 2));
      DrawPage(painter, QRectF(7.5, 5.5, 7, 9));
      break;
    case ID_APP_ABOUT: {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(QPen(QColor(20, 60, 160), 1));
      painter.setBrush(QColor(230, 240, 255));
      painter.drawEllipse(QRectF(1.5, 0.5, 13, 13));
      QFont font = painter.font();
      font.setPixelSize(11);
      font.setBold(true);
      painter.setFont(font);
      painter.drawText(QRectF(1.5, 0.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    // Commands without a picture get a blank button.
    default:
      break;
  }
  return pixmap;
}

}  // namespace

QIcon TallyviewIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(DrawProgramIcon(size));
  return icon;
}

QIcon ToolBarIcon(int command) { return QIcon(DrawButton(command)); }
