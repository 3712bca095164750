/*
 * Predicts whether Qt can start a platform. It builds the platform list from -platform,
 * QT_QPA_PLATFORM or the session variables, splits it into names, and for each name checks that a
 * plugin exists and that its display answers. The first name that passes ends the search with an
 * empty Obstacle; otherwise every distinct reason is joined. Message turns the result into one
 * line and Check prints it, adding an xvfb-run command where X was among the names.
 */
#include "platform/app/DisplayCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/ShellWord.h"
#include "platform/app/PlatformPlugins.h"

namespace platform {

namespace {

// The platform Qt takes when nothing names one (its build's default here).
constexpr char kDefaultPlatform[] = "xcb";
constexpr char kXcb[] = "xcb";
constexpr std::string_view kWayland = "wayland";  // "wayland", "wayland-egl", ...
constexpr char kWaylandPackage[] = "qt6-wayland";
constexpr char kDefaultWaylandSocket[] = "wayland-0";

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The value of the option `option` ("-platform", "-display"), which Qt
// also takes with two dashes; empty when it is not given. A later one
// wins, as in Qt.
std::string OptionValue(int argc, const char* const* argv, const char* option) {
  std::string value;
  // Stops one before the end so that argv[i + 1] always exists; ++i skips the value just taken.
  for (int i = 1; i + 1 < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') continue;
    // Turns "--platform" into "-platform", so both spellings compare equal.
    if (arg[1] == '-') ++arg;
    if (std::strcmp(arg, option) == 0) value = argv[++i];
  }
  return value;
}

// The platforms Qt tries, in order, as given ("name:arguments;...").
std::string PlatformList(int argc, const char* const* argv) {
  std::string platforms = kDefaultPlatform;
  // Set, even empty: Qt tries Wayland first.
  if (std::getenv("WAYLAND_DISPLAY") != nullptr || Env("XDG_SESSION_TYPE") == kWayland) {
    // Wayland is put before the default, giving "wayland;xcb" as Qt would try it.
    platforms = std::string(kWayland) + ";" + platforms;
  }
  const std::string variable = Env("QT_QPA_PLATFORM");
  if (!variable.empty()) platforms = variable;
  const std::string option = OptionValue(argc, argv, "-platform");
  // The argument overrides the variable, which overrides the session-based guess.
  if (!option.empty()) platforms = option;
  return platforms;
}

std::vector<std::string> PlatformNames(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  // Using <= lets a trailing or empty entry be visited once; end + 1 then passes the size.
  // "wayland:x=1;;xcb" yields wayland and xcb, empty names being dropped.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    const std::string name = entry.substr(0, entry.find(':'));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

// The platform plugin folder Qt is told of; empty when none.
std::string PluginFolder(int argc, const char* const* argv) {
  const std::string option = OptionValue(argc, argv, "-platformpluginpath");
  return option.empty() ? Env("QT_QPA_PLATFORM_PLUGIN_PATH") : option;
}

std::string NoPlugin(const std::string& name) {
  std::string reason = "no Qt platform plugin \"" + name + "\"";
  // Tested on the plugin key of the name, so any Wayland variant gets the package hint.
  if (PlatformPlugins::Key(name).starts_with(kWayland)) reason += std::string(" (the package ") + kWaylandPackage + " has it)";
  return reason;
}

std::string XcbUnreachable(int argc, const char* const* argv) {
  const std::string option = OptionValue(argc, argv, "-display");
  const std::string display = option.empty() ? Env("DISPLAY") : option;
  if (display.empty()) return "DISPLAY is not set";
  int screen = 0;
  // xcb_connect returns a connection object even on failure, which is why it is asked for its
  // error and always disconnected.
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (error == 0) return "";
  const std::string where = (option.empty() ? "DISPLAY=" : "-display ") + display;
  // Reports a display string that cannot be parsed apart from a server that does not answer.
  if (error == XCB_CONN_CLOSED_PARSE_ERR) return where + " names no display";
  return "cannot connect to the X server at " + where;
}

std::string WaylandUnreachable() {
  // A handed-over connection is taken as reachable without being probed.
  if (!Env("WAYLAND_SOCKET").empty()) return "";  // a connection handed over
  const char* variable = std::getenv("WAYLAND_DISPLAY");
  const std::string name = variable != nullptr ? variable : kDefaultWaylandSocket;
  std::string path = name;
  if (!name.starts_with('/')) {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) return "XDG_RUNTIME_DIR is not set, where the Wayland socket is";
    path = runtime + "/" + name;
  }
  const std::string failure = "cannot connect to the Wayland compositor at " + path;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating NUL, so a path that long cannot be tried.
  if (path.size() >= sizeof address.sun_path) return failure;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return failure;
  // The connect is only a probe; the socket is closed whatever the result.
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected ? "" : failure;
}

// Adds `reason` to `reasons` unless it is there already.
void AddReason(const std::string& reason, std::string* reasons) {
  // Substring match, so two Wayland variants failing with the same socket text list it once.
  if (reasons->find(reason) != std::string::npos) return;
  *reasons += (reasons->empty() ? "" : "; ") + reason;
}

}  // namespace

DisplayCheck::Obstacle DisplayCheck::Find(int argc, const char* const* argv) {
  const PlatformPlugins plugins(PluginFolder(argc, argv));
  Obstacle obstacle;
  for (const std::string& name : PlatformNames(PlatformList(argc, argv))) {
    const std::string platform = PlatformPlugins::Key(name);
    std::string reason;
    bool display = true;
    if (!plugins.Has(platform)) {
      reason = NoPlugin(name);
      // A missing plugin is no display failure; only this case leaves display false.
      display = false;
    } else if (platform == kXcb) {
      reason = XcbUnreachable(argc, argv);
      // Set even when X fails, so Message can offer xvfb-run.
      obstacle.x = true;
    } else if (platform.starts_with(kWayland)) {
      reason = WaylandUnreachable();
    }
    // The first reachable entry wins, as a list is reached when any entry is, and earlier reasons
    // are dropped.
    if (reason.empty()) return Obstacle();  // this one Qt can start
    obstacle.display = obstacle.display || display;
    AddReason(reason, &obstacle.reason);
  }
  // When every failure was a missing plugin, the installed plugin names are appended to help
  // choose one.
  if (!obstacle.display) {
    std::string names;
    for (const std::string& name : plugins.Names()) names += (names.empty() ? "" : ", ") + name;
    obstacle.reason += "; the platforms Qt has: " + (names.empty() ? std::string("none") : names);
  }
  return obstacle;
}

std::string DisplayCheck::Message(const std::string& name, const Obstacle& obstacle, int argc,
                                  const char* const* argv) {
  if (!obstacle.display) return name + ": cannot start (" + obstacle.reason + ")";
  std::string line = name + ": no display can be reached (" + obstacle.reason + ")";
  if (!obstacle.x) return line;
  line += ". Start it under a virtual one: xvfb-run -a";
  // Each argument is quoted so the printed command can be pasted back into a shell as given.
  for (int i = 0; i < argc; ++i) line += " " + ShellWord(argv[i]);
  return line;
}

bool DisplayCheck::Check(const std::string& name, int argc, const char* const* argv) {
  const Obstacle obstacle = Find(argc, argv);
  // An empty reason is the "nothing keeps it" Obstacle returned by Find.
  if (obstacle.reason.empty()) return true;
  std::fprintf(stderr, "%s\n", Message(name, obstacle, argc, argv).c_str());
  return false;
}

}  // namespace platform
