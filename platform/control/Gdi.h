// The drawing surface a container lends a control: rectangles, stock
// brushes and the device context CDC.
//
// CDC is abstract: it stands for whatever paints behind it, and an HDC is
// nothing but a CDC's address handed across an interface. The Qt-based
// CPainterDC (library platformcontrolqt) paints on a QPainter; code that
// only draws through CDC needs no Qt. A device context has a current pen
// and a current brush, which its owner chooses.
//
// Rectangles are Windows rectangles: `right` and `bottom` lie just outside.
#ifndef POSBRIDGE_PLATFORM_CONTROL_GDI_H_
#define POSBRIDGE_PLATFORM_CONTROL_GDI_H_

#include <cstdint>

#include "platform/WinTypes.h"

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using RECTL = RECT;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPCRECTL = const RECTL*;

struct SIZEL {
  LONG cx;
  LONG cy;
};
using SIZE = SIZEL;

struct HDC__;
using HDC = HDC__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HBRUSH = HGDIOBJ;

// The stock objects (GetStockObject's indexes); only brushes exist here.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;

namespace platform {
inline constexpr std::uintptr_t kStockObjectBase = 0x1000;
}  // namespace platform

// A handle for a stock object; null for an unknown index.
inline HGDIOBJ GetStockObject(int index) {
  if (index < WHITE_BRUSH || index > NULL_BRUSH) return nullptr;
  return reinterpret_cast<HGDIOBJ>(platform::kStockObjectBase +
                                   static_cast<std::uintptr_t>(index));
}

namespace platform {
// The index of a stock object's handle, or -1.
inline int StockObjectIndex(HGDIOBJ object) {
  const auto value = reinterpret_cast<std::uintptr_t>(object);
  if (value < kStockObjectBase || value > kStockObjectBase + NULL_BRUSH) return -1;
  return static_cast<int>(value - kStockObjectBase);
}
}  // namespace platform

class CDC {
 public:
  // Fills the rectangle with the brush (the pen is not used); FALSE for a
  // brush that is not a stock brush.
  virtual BOOL FillRect(LPCRECT rect, HBRUSH brush) = 0;
  // Draws the ellipse inscribed in the rectangle: outlined with the current
  // pen, filled with the current brush.
  virtual BOOL Ellipse(LPCRECT rect) = 0;

  HDC GetSafeHdc() { return reinterpret_cast<HDC>(this); }
  static CDC* FromHandle(HDC hdc) { return reinterpret_cast<CDC*>(hdc); }

 protected:
  CDC() = default;
  ~CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
};

#endif  // POSBRIDGE_PLATFORM_CONTROL_GDI_H_
