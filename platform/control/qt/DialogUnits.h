// Dialog-template units to pixels by a font's metrics, as Windows lays out
// a dialog: one horizontal unit is a quarter of the font's average
// character width, one vertical unit an eighth of its height. Control
// dialogs (About boxes, property pages) are laid out with it.
#ifndef POSBRIDGE_PLATFORM_CONTROL_QT_DIALOGUNITS_H_
#define POSBRIDGE_PLATFORM_CONTROL_QT_DIALOGUNITS_H_

#include <QFont>
#include <QRect>
#include <QSize>

namespace platform {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  // A dialog font of the given family and points (the system's substitute
  // where that family is missing).
  static QFont Font(const QString& family, int points);

  int X(int units) const;
  int Y(int units) const;
  QRect Rect(int x, int y, int width, int height) const;
  QSize Size(int width, int height) const;

 private:
  int base_x_;
  int base_y_;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_CONTROL_QT_DIALOGUNITS_H_
