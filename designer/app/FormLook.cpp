#include "designer/app/FormLook.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPalette>
#include <QWidget>

#include "platform/control/qt/DialogUnits.h"

namespace FormLook {

namespace {

constexpr int kSansPixels = 11;
constexpr int kSansAverageLetter = 6;
constexpr int kSmallestSansPixels = 8;

}  // namespace

QFont SansFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  // The forms were laid out for "MS Sans Serif" at 11 pixels, whose average
  // letter is 6 pixels wide (4 dialog units across). A substitute is taken
  // at the largest size whose letters are no wider, so the captions fit.
  for (int pixels = kSansPixels; pixels >= kSmallestSansPixels; --pixels) {
    font.setPixelSize(pixels);
    if (platform::DialogUnits(font).X(4) <= kSansAverageLetter) break;
  }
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

void DropDownList(QComboBox* box) {
  box->setMaxVisibleItems(kDropDownCount);
  // Styles that open a menu-like popup ignore the row count; this asks for
  // the list.
  box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  // The list keeps the scroll bar policy of the style it was made under.
  box->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CentreOn(QWidget* window, const QWidget* owner) {
  const QRect outer = owner->frameGeometry();
  // A window not shown yet has no frame: the owner's, from the same window
  // manager, stands in for it.
  const QRect inner = owner->geometry();
  const int frame_width = outer.width() - inner.width();
  const int frame_height = outer.height() - inner.height();
  window->move(outer.left() + (outer.width() - window->width() - frame_width) / 2,
               outer.top() + (outer.height() - window->height() - frame_height) / 2);
}

}  // namespace FormLook
