// DisplayCheck tells a windowed program, before it makes its application
// object, whether Qt can start the platform it will pick: whether it has a
// plugin for it (PlatformPlugins) and whether the display that plugin will
// use can be reached. Qt aborts the process where it cannot; with the check
// the program says why in one line on standard error (where X is among the
// platforms, with the command that starts it under a virtual display) and
// ends with kExitStatus.
//
// The platform is found as Qt 6.4 finds it: the "-platform" argument, else
// QT_QPA_PLATFORM, else Wayland then X ("wayland;xcb") where WAYLAND_DISPLAY
// is set or XDG_SESSION_TYPE is "wayland", else X (Qt's "xcb"). Names are
// taken whatever their case, as Qt takes them. A list ("wayland;xcb") is
// reached when one of its entries is. X is reached when an X server accepts
// a connection at the last "-display" argument or DISPLAY; Wayland
// ("wayland", "wayland-egl", ...) when a connection is handed over
// (WAYLAND_SOCKET) or the compositor's socket accepts one (WAYLAND_DISPLAY,
// "wayland-0" when unset, under XDG_RUNTIME_DIR unless it is a full path).
// Every other platform with a plugin (offscreen, vnc, linuxfb, ...) needs
// no display and is taken as reached: the check refuses only where Qt is
// sure to abort.
#ifndef POSBRIDGE_PLATFORM_APP_DISPLAYCHECK_H_
#define POSBRIDGE_PLATFORM_APP_DISPLAYCHECK_H_

#include <string>

namespace platform {

class DisplayCheck {
 public:
  // The exit status of a program that cannot start its platform.
  static constexpr int kExitStatus = 1;

  // What keeps Qt from starting its platform.
  struct Obstacle {
    // Why, e.g. "DISPLAY is not set"; where only plugins are missing, as
    // "no Qt platform plugin "vnx"; the platforms Qt has: eglfs, ...".
    // Empty when nothing keeps it.
    std::string reason;
    // A display cannot be reached (not only plugins are missing).
    bool display = false;
    // X is among the platforms tried: under a virtual X display it starts.
    bool x = false;
  };

  // What keeps a program started with `argv` in this environment from
  // starting its platform.
  static Obstacle Find(int argc, const char* const* argv);

  // The line that says so for program `name` (without its line end):
  //   where a display cannot be reached, "<name>: no display can be
  //   reached (<reason>)", and where X is among the platforms ". Start it
  //   under a virtual one: xvfb-run -a <argv, quoted for the shell>";
  //   where only plugins are missing, "<name>: cannot start (<reason>)".
  static std::string Message(const std::string& name, const Obstacle& obstacle, int argc,
                             const char* const* argv);

  // For main, before the application object is made: true when Qt can
  // start its platform; otherwise writes Message to standard error and
  // gives false (the program then ends with kExitStatus).
  static bool Check(const std::string& name, int argc, const char* const* argv);
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_APP_DISPLAYCHECK_H_
