// WestonServer: for tests, a Wayland compositor (weston, which scripts/setup
// installs) for the object's lifetime, started as a ChildProcess. It runs
// on an X server the test gives it (weston's x11 backend: its output is a
// window there, and the X keyboard and pointer make its seat; the headless
// backend has no seat, and Qt 6.4's Wayland client then crashes drawing a
// text cursor) and shows each client's window full size (its kiosk shell).
// It listens at the socket kSocketName in the runtime folder given, which
// must be private to its user (0700), as a session's XDG_RUNTIME_DIR is.
// Spawned() tells whether the program could be run at all; Name() is the
// socket's name (for WAYLAND_DISPLAY), empty when it did not take
// connections within kWestonStart, and error() then says why. The server
// is ended with the object (SIGTERM, SIGKILL when that is not enough).
#ifndef POSBRIDGE_TESTSUPPORT_WESTONSERVER_H_
#define POSBRIDGE_TESTSUPPORT_WESTONSERVER_H_

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/ChildProcess.h"

namespace testsupport {

inline constexpr std::chrono::seconds kWestonStart{30};

class WestonServer {
 public:
  static constexpr char kSocketName[] = "wayland-posbridge-test";

  WestonServer(const std::string& x_display, const std::filesystem::path& runtime_folder) {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"weston", "--backend=x11-backend.so", "--use-pixman", "--shell=kiosk-shell.so",
                                 "--no-config", "--idle-time=0", "--width=800", "--height=600",
                                 std::string("--socket=") + kSocketName},
        EnvironmentWith({{"DISPLAY", x_display},
                         {"XDG_RUNTIME_DIR", runtime_folder.string()},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"WAYLAND_SOCKET", std::nullopt}}));
    if (!server_->started()) {
      error_ = server_->error();
      return;
    }
    const std::filesystem::path socket = runtime_folder / kSocketName;
    if (!server_->WaitUntil([&socket] { return TakesConnections(socket); }, kWestonStart)) {
      error_ = "weston did not take connections within " + std::to_string(kWestonStart.count()) +
               " s: " + server_->output();
      return;
    }
    name_ = kSocketName;
  }
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  bool Spawned() const { return server_ != nullptr && server_->started(); }
  const std::string& Name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  static bool TakesConnections(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return connected;
  }

  std::unique_ptr<ChildProcess> server_;  // stopped by its destructor
  std::string name_;
  std::string error_;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_WESTONSERVER_H_
