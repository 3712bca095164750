#include "designer/app/FormLook.h"

#include <QPalette>
#include <QWidget>

namespace FormLook {

QFont SansFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

QFont CourierFont(int pixels) {
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(pixels);
  return font;
}

void Paint(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, FormColor());
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace FormLook
