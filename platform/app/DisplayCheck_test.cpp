// The display check, in this process's environment and in the four
// windowed programs started as a user starts them: where Qt would abort,
// each says in one line why (and how to start under a virtual display);
// under a Wayland compositor, with no X server given, each starts.
#include "platform/app/DisplayCheck.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QLibraryInfo>

#include "testsupport/ChildProcess.h"
#include "testsupport/OwnVarLib.h"
#include "testsupport/RunCommand.h"
#include "testsupport/WestonServer.h"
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
  static constexpr const char* kNames[] = {"DISPLAY",         "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                                           "WAYLAND_DISPLAY", "WAYLAND_SOCKET",  "XDG_RUNTIME_DIR",
                                           "QT_PLUGIN_PATH",  "QT_QPA_PLATFORM_PLUGIN_PATH"};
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
      EXPECT_EQ(DisplayCheck::Find(static_cast<int>(argv.size()), argv.data()).reason, row.reason);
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
      {"the last -display counts", {}, {"-display", "nowhere", "-display", dead_},
       "cannot connect to the X server at -display " + dead_},
      {"XCB in capitals is X", {{"QT_QPA_PLATFORM", "XCB"}}, {}, unset},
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
      {"WAYLAND_DISPLAY alone has Wayland tried first", {{"WAYLAND_DISPLAY", compositor.string()}}, {}, ""},
      {"even in an X session", {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", nobody}}, {},
       "cannot connect to the Wayland compositor at " + nobody + "; " + unset},
      {"a Wayland connection handed over", {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", "3"}}, {}, ""},
      {"wayland-egl is Wayland", {{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", nobody}}, {},
       "cannot connect to the Wayland compositor at " + nobody},
      {"and so is Wayland in capitals", {{"QT_QPA_PLATFORM", "Wayland"}, {"WAYLAND_DISPLAY", nobody}}, {},
       "cannot connect to the Wayland compositor at " + nobody},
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

// Platforms are those Qt has a plugin for, wherever Qt looks for them:
// a library whose metadata names the platform interface, in the
// "platforms" folder of a library path, or in the folder Qt is told of.
TEST_F(DisplayCheckTest, APlatformIsOneQtHasAPluginFor) {
  const std::string standin = STANDIN_PLUGIN_DIR;
  const std::string keyscript = KEYSCRIPT_PLUGIN_DIR;  // a plugin, but not of a platform
  const std::string noStandin = "no Qt platform plugin \"posbridgestandin\"";
  const std::string noKeyscript = "no Qt platform plugin \"keyscript\"";
  const struct {
    const char* what;
    std::map<std::string, std::string> environment;
    std::vector<std::string> arguments;
    std::string reason;  // up to the platforms Qt has
    bool display;
  } rows[] = {
      {"a name no plugin offers", {{"QT_QPA_PLATFORM", "nosuchplatform"}}, {}, "no Qt platform plugin \"nosuchplatform\"",
       false},
      {"a plugin in a folder Qt is not told of", {{"QT_QPA_PLATFORM", "posbridgestandin"}}, {}, noStandin, false},
      {"QT_PLUGIN_PATH's platforms folder",
       {{"QT_QPA_PLATFORM", "PosbridgeStandin"}, {"QT_PLUGIN_PATH", "/nowhere:" + standin}}, {}, "", false},
      {"QT_QPA_PLATFORM_PLUGIN_PATH",
       {{"QT_QPA_PLATFORM", "posbridgestandin"}, {"QT_QPA_PLATFORM_PLUGIN_PATH", standin + "/platforms"}}, {}, "",
       false},
      {"the -platformpluginpath option", {}, {"-platformpluginpath", standin + "/platforms", "-platform", "posbridgestandin"},
       "", false},
      {"a plugin of another kind", {{"QT_QPA_PLATFORM", "keyscript"}, {"QT_PLUGIN_PATH", keyscript}}, {}, noKeyscript,
       false},
      {"not even in the folder Qt is told of",
       {{"QT_QPA_PLATFORM", "keyscript"}, {"QT_QPA_PLATFORM_PLUGIN_PATH", keyscript + "/generic"}}, {}, noKeyscript,
       false},
      {"a list with X in it", {{"QT_QPA_PLATFORM", "posbridgestandin;xcb"}}, {},
       noStandin + "; DISPLAY is not set", true},
  };
  const std::string others = "; the platforms Qt has: ";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Environment environment(row.environment);
    std::vector<const char*> argv{"program"};
    for (const std::string& argument : row.arguments) argv.push_back(argument.c_str());
    const DisplayCheck::Obstacle obstacle = DisplayCheck::Find(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(obstacle.display, row.display);
    if (row.reason.empty() || row.display) {
      EXPECT_EQ(obstacle.reason, row.reason);
      continue;
    }
    // Only plugins are missing: the reason names those Qt has.
    EXPECT_EQ(obstacle.reason.substr(0, row.reason.size() + others.size()), row.reason + others);
    EXPECT_NE(obstacle.reason.find(", offscreen, "), std::string::npos) << obstacle.reason;
    EXPECT_EQ(obstacle.reason.find("posbridgestandin", row.reason.size()), std::string::npos) << obstacle.reason;
  }
}

TEST(DisplayCheck, TheLineSaysWhyAndWhereXIsAmongThePlatformsHowToStartUnderAVirtualDisplay) {
  const char* argv[] = {"/opt/pos bridge/tallyview", "it's.xml", "-platform", "xcb"};
  const struct {
    std::string reason;
    bool display;
    bool x;
    std::string line;
  } rows[] = {
      {"DISPLAY is not set", true, true,
       "tallyview: no display can be reached (DISPLAY is not set). Start it under a virtual one: "
       "xvfb-run -a '/opt/pos bridge/tallyview' 'it'\\''s.xml' -platform xcb"},
      {"cannot connect to the Wayland compositor at /run/wayland-0", true, false,
       "tallyview: no display can be reached (cannot connect to the Wayland compositor at /run/wayland-0)"},
      {"no Qt platform plugin \"vnx\"; the platforms Qt has: vnc, xcb", false, false,
       "tallyview: cannot start (no Qt platform plugin \"vnx\"; the platforms Qt has: vnc, xcb)"},
  };
  for (const auto& row : rows) {
    DisplayCheck::Obstacle obstacle;
    obstacle.reason = row.reason;
    obstacle.display = row.display;
    obstacle.x = row.x;
    EXPECT_EQ(DisplayCheck::Message("tallyview", obstacle, 4, argv), row.line);
  }
}

// The windowed programs, each started as a user starts it (with a file
// argument, whose quotes the advice keeps).
const struct {
  const char* name;
  const char* path;
} kPrograms[] = {
    {"maskwright", MASKWRIGHT_PROGRAM},
    {"rulebench", RULEBENCH_PROGRAM},
    {"tallyview", TALLYVIEW_PROGRAM},
    {"tillplug_host", TILLPLUG_HOST_PROGRAM},
};
const char kArgument[] = " 'my journal.xml'";

// Where Qt would abort, what a program says: exactly `line` (with "{}" for
// the program's name and "{path}" for its path), or where `line` ends in
// "...", one line that starts so; and exit status 1.
void ExpectTheLine(const std::string& command, const std::string& name, const std::string& path,
                   std::string line) {
  for (size_t at = 0; (at = line.find("{}", at)) != std::string::npos;) line.replace(at, 2, name);
  for (size_t at = 0; (at = line.find("{path}", at)) != std::string::npos;) line.replace(at, 6, path);
  std::string output;
  EXPECT_EQ(testsupport::RunCommand(command, &output), DisplayCheck::kExitStatus) << output;
  if (!line.ends_with("...")) {
    EXPECT_EQ(output, line + "\n");
    return;
  }
  line.resize(line.size() - 3);
  EXPECT_EQ(output.substr(0, line.size()), line);
  EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
}

// The environment of a program these tests start: the variables the
// check reads unset (env(1)'s options), then `settings`.
std::string Unset(const std::string& settings) {
  return "env -u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u WAYLAND_DISPLAY -u WAYLAND_SOCKET "
         "-u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH " +
         settings;
}

// Each windowed program, started with no display to reach, or a platform
// Qt has no plugin for: one line on standard error, exit status 1, where
// Qt would abort.
TEST(DisplayCheck, EveryWindowedProgramSaysWhyItCannotStart) {
  const std::string dead = DeadDisplay();
  const std::string advice = ". Start it under a virtual one: xvfb-run -a {path}" + std::string(kArgument);
  const struct {
    std::string settings;  // for env(1)
    std::string line;
  } rows[] = {
      {"", "{}: no display can be reached (DISPLAY is not set)" + advice},
      {"DISPLAY=" + dead, "{}: no display can be reached (cannot connect to the X server at DISPLAY=" + dead + ")" + advice},
      {"QT_QPA_PLATFORM=XCB", "{}: no display can be reached (DISPLAY is not set)" + advice},
      {"QT_QPA_PLATFORM=nosuchplatform",
       "{}: cannot start (no Qt platform plugin \"nosuchplatform\"; the platforms Qt has: ..."},
  };
  for (const auto& program : kPrograms) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(program.name) + " " + row.settings);
      // Standard output goes away: what is left is standard error.
      ExpectTheLine(Unset(row.settings) + " '" + program.path + "'" + kArgument + " 2>&1 >/dev/null", program.name,
                    program.path, row.line);
    }
  }
}

// Where Qt has no Wayland platform (here its platforms folder without the
// Wayland plugins, in a mount namespace of the program's own), a program
// told to use Wayland says so, and one in a Wayland session without X says
// that either would do.
TEST_F(DisplayCheckTest, WithoutAWaylandPluginEveryWindowedProgramSaysWhyItCannotStart) {
  std::string output;
  if (testsupport::RunCommand("unshare --mount --propagation private true 2>&1", &output) != 0) {
    GTEST_SKIP() << "no mount namespace of its own for a program: " << output;
  }
  const fs::path platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms";
  const fs::path without = folder_ / "platforms";
  fs::create_directory(without);
  for (const auto& entry : fs::directory_iterator(platforms)) {
    const std::string name = entry.path().filename().string();
    if (name.find("wayland") == std::string::npos) fs::copy_file(entry.path(), without / name);
  }
  const fs::path compositor = folder_ / "wayland-0";
  ListeningSocket listening(compositor);
  ASSERT_TRUE(listening.listening());
  const struct {
    std::string settings;
    std::string line;
  } rows[] = {
      {"QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=" + compositor.string(),
       "{}: cannot start (no Qt platform plugin \"wayland\" (the package qt6-wayland has it); the platforms Qt has: "
       "..."},
      {"XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=" + compositor.string(),
       "{}: no display can be reached (no Qt platform plugin \"wayland\" (the package qt6-wayland has it); DISPLAY is "
       "not set). Start it under a virtual one: xvfb-run -a {path}" +
           std::string(kArgument)},
  };
  for (const auto& program : kPrograms) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(program.name) + " " + row.settings);
      const std::string command = testsupport::WithFolderAt(without, platforms) + " " + Unset(row.settings) + " '" +
                                  program.path + "'" + kArgument + " 2>&1 >/dev/null";
      ExpectTheLine(command, program.name, program.path, row.line);
    }
  }
}

// Each windowed program starts in a Wayland session with no X server
// given to it (no DISPLAY; WAYLAND_DISPLAY names the compositor's socket
// in the session's runtime folder): its window comes up on Qt's Wayland
// platform, active, and closes as its user closes it (the test plugin
// keyscript; its picture is kept in the build tree).
TEST_F(DisplayCheckTest, EveryWindowedProgramStartsUnderAWaylandCompositor) {
  testsupport::XvfbServer xvfb;
  if (!xvfb.Spawned()) GTEST_SKIP() << "no Xvfb to run (scripts/setup installs it)";
  ASSERT_FALSE(xvfb.Name().empty()) << xvfb.error();
  auto environment = testsupport::UserEnvironmentIn(folder_ / "home");
  testsupport::WestonServer weston(xvfb.Name(), *environment["XDG_RUNTIME_DIR"]);
  if (!weston.Spawned()) GTEST_SKIP() << "no weston to run (scripts/setup installs it): " << weston.error();
  ASSERT_FALSE(weston.Name().empty()) << weston.error();
  for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_SOCKET",
                           "QT_QPA_PLATFORM_PLUGIN_PATH"}) {
    environment[name] = std::nullopt;
  }
  environment["WAYLAND_DISPLAY"] = weston.Name();
  environment["POSBRIDGE_REGISTRY_DIR"] = (folder_ / "registry").string();
  environment["QT_PLUGIN_PATH"] = KEYSCRIPT_PLUGIN_DIR;
  environment["KEYSCRIPT_KEYS"] = "";
  fs::create_directories(folder_ / "registry");
  // libwayland-client keeps a few objects Qt 6.4 does not destroy at exit,
  // which the sanitizer build's leak checker would report.
  const fs::path suppressions = folder_ / "leaks.supp";
  std::ofstream(suppressions) << "leak:libwayland-client.so\n";
  const char* leak_options = getenv("LSAN_OPTIONS");
  environment["LSAN_OPTIONS"] =
      (leak_options != nullptr ? std::string(leak_options) + ":" : "") + "suppressions=" + suppressions.string();
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.name);
    environment["KEYSCRIPT_SCREENSHOT"] = std::string(ARTIFACT_DIR) + "/wayland_" + program.name + ".png";
    testsupport::ChildProcess started({program.path, "-plugin", "keyscript"}, testsupport::EnvironmentWith(environment));
    ASSERT_TRUE(started.started()) << started.error();
    ASSERT_TRUE(started.WaitForExit(std::chrono::seconds(60)))
        << program.name << " did not end within 60 s and was ended; it printed: " << started.output();
    EXPECT_EQ(testsupport::DescribeStatus(*started.status()), "exit status 0") << started.output();
    EXPECT_NE(started.output().find("keyscript: the window is active on wayland\n"), std::string::npos)
        << started.output();
  }
}

}  // namespace
}  // namespace platform
