// The look the designer's forms share: their colour and the fonts they
// name, mapped to installed faces of the same kind.
#ifndef POSBRIDGE_DESIGNER_APP_FORMLOOK_H_
#define POSBRIDGE_DESIGNER_APP_FORMLOOK_H_

#include <QColor>
#include <QFont>

class QComboBox;
class QWidget;

namespace FormLook {

// 13939102: red 158, green 177, blue 212.
inline QColor FormColor() { return QColor(158, 177, 212); }

// "MS Sans Serif", height -11 (11 pixels), or a sans substitute at the
// size whose letters are no wider than that font's.
QFont SansFont();
// "Courier" of the given pixel height: a fixed-pitch face.
QFont CourierFont(int pixels);

// Paints widget's background in the form colour.
void Paint(QWidget* widget);

// Makes box open as a list of kDropDownCount rows with a scroll bar, as the
// platform's drop-down lists do, instead of a menu of every item.
inline constexpr int kDropDownCount = 8;
void DropDownList(QComboBox* box);

// Moves window (a dialog, before it shows) so that its frame is centred on
// owner's frame.
void CentreOn(QWidget* window, const QWidget* owner);

}  // namespace FormLook

#endif  // POSBRIDGE_DESIGNER_APP_FORMLOOK_H_
