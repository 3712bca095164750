// The state of the keyboard's lock keys (Caps, Num and Scroll Lock), for
// the status bar's indicators. ReadLockKeys asks the window system: on X11
// the keyboard's named indicators (XKB), one round trip. Where the
// platform does not tell (Qt's offscreen or Wayland platforms, an X server
// without XKB or without those indicators), it gives nothing.
#ifndef POSBRIDGE_VIEWER_APP_LOCKKEYS_H_
#define POSBRIDGE_VIEWER_APP_LOCKKEYS_H_

#include <optional>

struct LockKeyState {
  bool caps = false;
  bool num = false;
  bool scroll = false;

  bool operator==(const LockKeyState&) const = default;
};

// Needs the application object; a lock whose indicator the keyboard lacks
// reads as off.
std::optional<LockKeyState> ReadLockKeys();

// The same from the X display `display` (an Xlib Display*, passed as void*
// so that this header needs no Xlib); nothing for a null display or where
// the build has no XKB.
std::optional<LockKeyState> ReadLockKeysOf(void* display);

#endif  // POSBRIDGE_VIEWER_APP_LOCKKEYS_H_
