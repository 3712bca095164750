#include "viewer/app/LockKeys.h"

#include <QGuiApplication>

#if defined(TALLYVIEW_HAS_XKB) && QT_CONFIG(xcb)
#define TALLYVIEW_READS_XKB 1
// After Qt's headers: Xlib defines macros (KeyPress, None, Status) that
// Qt's names share.
#include <X11/XKBlib.h>
#endif

#ifdef TALLYVIEW_READS_XKB
namespace {

// The bit of each indicator in the indicator state; -1 when the keyboard
// has no indicator of that name.
struct IndicatorBits {
  int caps = -1;
  int num = -1;
  int scroll = -1;
};

int IndicatorBit(Display* display, const char* name) {
  const Atom atom = XInternAtom(display, name, True);
  int index = -1;
  if (atom == 0 || !XkbGetNamedIndicator(display, atom, &index, nullptr, nullptr, nullptr)) {
    return -1;
  }
  return index;
}

// Looked up once per display (Qt's, in the program).
const IndicatorBits& Bits(Display* display) {
  static Display* known = nullptr;
  static IndicatorBits bits;
  if (display != known) {
    bits = {IndicatorBit(display, "Caps Lock"), IndicatorBit(display, "Num Lock"),
            IndicatorBit(display, "Scroll Lock")};
    known = display;
  }
  return bits;
}

bool On(unsigned int state, int bit) { return bit >= 0 && (state >> bit & 1U) != 0; }

}  // namespace
#endif

std::optional<LockKeyState> ReadLockKeys() {
#ifdef TALLYVIEW_READS_XKB
  auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return ReadLockKeysOf(x11 == nullptr ? nullptr : x11->display());
#else
  return std::nullopt;
#endif
}

std::optional<LockKeyState> ReadLockKeysOf([[maybe_unused]] void* x_display) {
#ifdef TALLYVIEW_READS_XKB
  auto* display = static_cast<Display*>(x_display);
  if (display == nullptr) return std::nullopt;
  const IndicatorBits& bits = Bits(display);
  if (bits.caps < 0 && bits.num < 0 && bits.scroll < 0) return std::nullopt;
  unsigned int state = 0;
  if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) return std::nullopt;
  return LockKeyState{On(state, bits.caps), On(state, bits.num), On(state, bits.scroll)};
#else
  return std::nullopt;
#endif
}
