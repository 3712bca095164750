// The display check, in this process's environment and in the four
// windowed programs started as a user starts them: where Qt would abort,
// each says in one line why and how to start under a virtual display.
#include "platform/app/DisplayCheck.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/RunCommand.h"
#include "testsupport/XvfbServer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Every variable the check reads, set as a row says for the object's
// lifetime (unset where the row names none), then put back.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::string>& values) {
    for (const char* name : kNames) {
      const char* old = getenv(name);
      if (old != nullptr) saved_[name] = old;
      const auto value = values.find(name);
      if (value == values.end()) {
        unsetenv(name);
      } else {
        setenv(name, value->second.c_str(), 1);
      }
    }
  }
  ~Environment() {
    for (const char* name : kNames) {
      const auto old = saved_.find(name);
      if (old == saved_.end()) {
        unsetenv(name);
      } else {
        setenv(name, old->second.c_str(), 1);
      }
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  static constexpr const char* kNames[] = {"DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY",
                                           "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"};
  std::map<std::string, std::string> saved_;
};

// A Unix socket that takes connections (into its backlog) while it lives.
class ListeningSocket {
 public:
  explicit ListeningSocket(const fs::path& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listening_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 8) == 0;
  }
  ~ListeningSocket() {
    if (fd_ >= 0) close(fd_);
  }
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;
  bool listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

// Whether something takes connections at the X socket of display `number`
// (the abstract name, then the file, as libxcb tries them).
bool XServerListens(int number) {
  const std::string file = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const bool abstract : {true, false}) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + (abstract ? 1 : 0), file.c_str(), file.size());
    const socklen_t size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + file.size() + (abstract ? 1 : 0));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0;
    if (fd >= 0) close(fd);
    if (connected) return true;
  }
  return false;
}

// A display where no X server listens.
std::string DeadDisplay() {
  int number = 4000 + static_cast<int>(getpid() % 1000);
  while (XServerListens(number)) ++number;
  return ":" + std::to_string(number);
}

class DisplayCheckTest : public ::testing::Test {
 protected:
  DisplayCheckTest() {
    char pattern[] = "/tmp/displaycheck_test.XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~DisplayCheckTest() override { fs::remove_all(folder_); }

  struct Row {
    const char* what;
    std::map<std::string, std::string> environment;
    std::vector<std::string> arguments;  // after the program's name
    std::string reason;                  // empty: a display can be reached
  };

  static void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      Environment environment(row.environment);
      std::vector<const char*> argv{"program"};
      for (const std::string& argument : row.arguments) argv.push_back(argument.c_str());
      EXPECT_EQ(DisplayCheck::Unreachable(static_cast<int>(argv.size()), argv.data()), row.reason);
    }
  }

  fs::path folder_;
  const std::string dead_ = DeadDisplay();
};

// The platform Qt will pick, and whether its display answers, without an
// X server: a Wayland compositor is a socket that takes connections.
TEST_F(DisplayCheckTest, FindsThePlatformQtWillPickAndAsksItsDisplay) {
  const fs::path compositor = folder_ / "wayland-0";
  ListeningSocket listening(compositor);
  ASSERT_TRUE(listening.listening());
  const std::string nobody = (folder_ / "wayland-gone").string();
  const std::string unset = "DISPLAY is not set";
  const std::string deadX = "cannot connect to the X server at DISPLAY=" + dead_;
  Check({
      {"nothing set", {}, {}, unset},
      {"a display where no server listens", {{"DISPLAY", dead_}}, {}, deadX},
      {"a display name X cannot parse", {{"DISPLAY", "nowhere"}}, {}, "DISPLAY=nowhere names no display"},
      {"the -display option wins", {{"DISPLAY", "nowhere"}}, {"-display", dead_},
       "cannot connect to the X server at -display " + dead_},
      {"offscreen needs no display", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, ""},
      {"nor do other platforms", {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, {}, ""},
      {"xcb with arguments", {{"QT_QPA_PLATFORM", "xcb:nograb"}}, {}, unset},
      {"the -platform option wins", {{"QT_QPA_PLATFORM", "xcb"}}, {"-platform", "offscreen"}, ""},
      {"--platform as well", {{"QT_QPA_PLATFORM", "offscreen"}}, {"--platform", "xcb"}, unset},
      {"a list is reached by any entry", {{"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, ""},
      {"a Wayland socket by full path", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"WAYLAND_DISPLAY", compositor.string()}}, {},
       ""},
      {"a Wayland session's default socket",
       {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", folder_.string()}}, {}, ""},
      {"a Wayland session without a compositor falls back to X",
       {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", nobody}, {"DISPLAY", dead_}}, {},
       "cannot connect to the Wayland compositor at " + nobody + "; " + deadX},
      {"Wayland without a runtime folder", {{"QT_QPA_PLATFORM", "wayland"}}, {},
       "XDG_RUNTIME_DIR is not set, where the Wayland socket is"},
      {"an X session asks X alone",
       {{"XDG_SESSION_TYPE", "x11"}, {"XDG_RUNTIME_DIR", folder_.string()}}, {}, unset},
  });
}

// With an X server that answers, X is reached, and only through the
// display the options and variables name.
TEST_F(DisplayCheckTest, AnXServerThatAnswersIsReached) {
  testsupport::XvfbServer server;
  if (!server.Spawned()) GTEST_SKIP() << "no Xvfb to run (scripts/setup installs it)";
  ASSERT_FALSE(server.Name().empty()) << "Xvfb did not come up";
  const std::string nobody = (folder_ / "wayland-gone").string();
  Check({
      {"DISPLAY", {{"DISPLAY", server.Name()}}, {}, ""},
      {"the -display option", {{"DISPLAY", dead_}}, {"--display", server.Name()}, ""},
      {"the option over a live DISPLAY", {{"DISPLAY", server.Name()}}, {"-display", dead_},
       "cannot connect to the X server at -display " + dead_},
      {"a Wayland session falls back to X",
       {{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", nobody}, {"DISPLAY", server.Name()}}, {}, ""},
  });
}

TEST(DisplayCheck, TheLineNamesTheReasonAndTheCommandUnderAVirtualDisplay) {
  const char* argv[] = {"/opt/pos bridge/tallyview", "it's.xml", "-platform", "xcb"};
  EXPECT_EQ(DisplayCheck::Message("tallyview", "DISPLAY is not set", 4, argv),
            "tallyview: no display can be reached (DISPLAY is not set). Start it under a virtual one: "
            "xvfb-run -a '/opt/pos bridge/tallyview' 'it'\\''s.xml' -platform xcb");
}

// Each windowed program, started with no display to reach and no platform
// named: one line on standard error, exit status 1, where Qt would abort.
TEST(DisplayCheck, EveryWindowedProgramSaysWhyItCannotStart) {
  const struct {
    const char* name;
    const char* path;
  } programs[] = {
      {"maskwright", MASKWRIGHT_PROGRAM},
      {"rulebench", RULEBENCH_PROGRAM},
      {"tallyview", TALLYVIEW_PROGRAM},
      {"tillplug_host", TILLPLUG_HOST_PROGRAM},
  };
  const std::string dead = DeadDisplay();
  const struct {
    std::string setting;  // for env(1)
    std::string reason;
  } displays[] = {
      {"", "DISPLAY is not set"},
      {"DISPLAY=" + dead, "cannot connect to the X server at DISPLAY=" + dead},
  };
  for (const auto& program : programs) {
    for (const auto& display : displays) {
      SCOPED_TRACE(std::string(program.name) + " " + display.setting);
      // Standard output goes away: what is left is standard error.
      const std::string command =
          "env -u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u WAYLAND_DISPLAY " + display.setting + " '" +
          program.path + "' 'my journal.xml' 2>&1 >/dev/null";
      std::string output;
      EXPECT_EQ(testsupport::RunCommand(command, &output), DisplayCheck::kExitStatus) << output;
      EXPECT_EQ(output, std::string(program.name) + ": no display can be reached (" + display.reason +
                            "). Start it under a virtual one: xvfb-run -a " + program.path + " 'my journal.xml'\n");
    }
  }
}

}  // namespace
}  // namespace platform
