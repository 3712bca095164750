// DisplayCheck tells a windowed program, before it makes its application
// object, whether the display that Qt's platform plugin will use can be
// reached. Qt aborts the process when it cannot reach it; with the check
// the program says so in one line on standard error, with the command that
// starts it under a virtual display, and ends with kExitStatus.
//
// The platform is found as Qt finds it: the "-platform" argument, else
// QT_QPA_PLATFORM, else the session type (XDG_SESSION_TYPE "wayland" tries
// Wayland, then X; "x11" X), else X (Qt's "xcb"). A list ("wayland;xcb")
// is reached when one of its entries is. X is reached when an X server
// accepts a connection at the "-display" argument or DISPLAY; Wayland when
// the compositor's socket accepts one (WAYLAND_DISPLAY, "wayland-0" when
// unset, under XDG_RUNTIME_DIR unless it is a full path). Every other
// platform (offscreen, vnc, linuxfb, ...) needs no display and is taken as
// reached: the check refuses only where Qt is sure to abort.
#ifndef POSBRIDGE_PLATFORM_APP_DISPLAYCHECK_H_
#define POSBRIDGE_PLATFORM_APP_DISPLAYCHECK_H_

#include <string>

namespace platform {

class DisplayCheck {
 public:
  // The exit status of a program that finds no display.
  static constexpr int kExitStatus = 1;

  // Why no display can be reached for a program started with `argv` in
  // this environment, e.g. "DISPLAY is not set"; empty when one can.
  static std::string Unreachable(int argc, const char* const* argv);

  // The line that says so for program `name` (without its line end):
  // "<name>: no display can be reached (<reason>). Start it under a virtual
  // one: xvfb-run -a <argv, quoted for the shell>".
  static std::string Message(const std::string& name, const std::string& reason, int argc,
                             const char* const* argv);

  // For main, before the application object is made: true when a display
  // can be reached; otherwise writes Message to standard error and gives
  // false (the program then ends with kExitStatus).
  static bool Check(const std::string& name, int argc, const char* const* argv);
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_APP_DISPLAYCHECK_H_
