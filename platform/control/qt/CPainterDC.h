// CPainterDC is a device context (platform/control/Gdi.h) that paints with a
// QPainter, for a container that draws controls into a Qt paint device
// (a widget, a QImage). The painter's pen and brush are the device
// context's current pen and brush; they are the painter owner's choice.
//
// Drawing follows the Windows rules: FillRect covers left..right-1 and
// top..bottom-1; Ellipse's outline runs inside its rectangle in the same
// way, so a 1-pixel pen touches the rectangle's first and last column and
// row. Antialiasing is switched off while it draws.
#ifndef POSBRIDGE_PLATFORM_CONTROL_QT_CPAINTERDC_H_
#define POSBRIDGE_PLATFORM_CONTROL_QT_CPAINTERDC_H_

#include "platform/control/Gdi.h"

class QPainter;

class CPainterDC final : public CDC {
 public:
  explicit CPainterDC(QPainter* painter) : m_painter(painter) {}
  ~CPainterDC() = default;

  BOOL FillRect(LPCRECT rect, HBRUSH brush) override;
  BOOL Ellipse(LPCRECT rect) override;

 private:
  QPainter* m_painter;
};

#endif  // POSBRIDGE_PLATFORM_CONTROL_QT_CPAINTERDC_H_
