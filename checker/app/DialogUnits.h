// Converts dialog-template units to pixels by a font's metrics, as Windows
// does for a dialog: one horizontal unit is a quarter of the font's average
// character width, one vertical unit an eighth of its height.
#ifndef POSBRIDGE_CHECKER_APP_DIALOGUNITS_H_
#define POSBRIDGE_CHECKER_APP_DIALOGUNITS_H_

#include <QFont>
#include <QRect>
#include <QSize>

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  // The dialogs' font: "MS Shell Dlg", 8 points (the system's substitute
  // where that family is missing).
  static QFont DialogFont();

  int X(int units) const;
  int Y(int units) const;
  QRect Rect(int x, int y, int width, int height) const;
  QSize Size(int width, int height) const;

 private:
  int base_x_;
  int base_y_;
};

#endif  // POSBRIDGE_CHECKER_APP_DIALOGUNITS_H_
