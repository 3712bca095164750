// The look the designer's forms share: their colour and the fonts they
// name, mapped to installed faces of the same kind.
#ifndef POSBRIDGE_DESIGNER_APP_FORMLOOK_H_
#define POSBRIDGE_DESIGNER_APP_FORMLOOK_H_

#include <QColor>
#include <QFont>

class QWidget;

namespace FormLook {

// 13939102: red 158, green 177, blue 212.
inline QColor FormColor() { return QColor(158, 177, 212); }

// "MS Sans Serif", height -11 (11 pixels): a sans face.
QFont SansFont();
// "Courier" of the given pixel height: a fixed-pitch face.
QFont CourierFont(int pixels);

// Paints widget's background in the form colour.
void Paint(QWidget* widget);

}  // namespace FormLook

#endif  // POSBRIDGE_DESIGNER_APP_FORMLOOK_H_
