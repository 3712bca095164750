// ChildProcess: for tests, a program started as a shell starts it (every
// signal at its default, none blocked, standard input from /dev/null) in a
// process group of its own, with what it prints on both outputs collected
// through a pipe. Every wait has a deadline: WaitUntil and WaitForExit give
// up when it passes, and Stop ends the whole group, with SIGKILL when
// SIGTERM is not enough, so that a program that hangs fails its test
// instead of holding it. The destructor stops a program still running.
// UserEnvironmentIn keeps what the program writes for its user in the
// test's folder.
#ifndef POSBRIDGE_TESTSUPPORT_CHILDPROCESS_H_
#define POSBRIDGE_TESTSUPPORT_CHILDPROCESS_H_

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern "C" char** environ;

namespace testsupport {

// This process's environment with `changes` made: a name mapped to a value
// is set, a name mapped to nothing is removed.
inline std::vector<std::string> EnvironmentWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (changes.count(text.substr(0, text.find('='))) == 0) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// The environment of a user whose files are all in `folder`, for a program
// a test starts (Qt, a window manager) or the test itself: HOME and the XDG
// folders, made there, the runtime folder private as Qt requires, and a
// session bus address where nothing listens, so that no D-Bus session of
// the machine's is reached.
inline std::map<std::string, std::optional<std::string>> UserEnvironmentIn(const std::filesystem::path& folder) {
  std::map<std::string, std::optional<std::string>> changes{
      {"HOME", folder.string()}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-bus").string()}};
  for (const auto& [name, sub] : {std::pair{"XDG_RUNTIME_DIR", "runtime"}, {"XDG_CONFIG_HOME", "config"},
                                  {"XDG_CACHE_HOME", "cache"}, {"XDG_DATA_HOME", "data"}}) {
    std::filesystem::create_directories(folder / sub);
    changes[name] = (folder / sub).string();
  }
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  return changes;
}

// How a wait status ended: "exit status 3", "signal 25 (File size limit
// exceeded)".
inline std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  return "wait status " + std::to_string(status);
}

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kTick{20};
  static constexpr std::chrono::seconds kGrace{5};

  // Starts argv[0] (a path, or a name looked up in PATH) with `env`
  // ("NAME=value" entries). error() says why when it could not be started.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      error_ = std::string("pipe: ") + std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int spawned =
        posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      pid_ = -1;
      close(out[0]);
      error_ = argv[0] + ": " + std::strerror(spawned);
      return;
    }
    output_fd_ = out[0];
    fcntl(output_fd_, F_SETFL, O_NONBLOCK);
  }

  ~ChildProcess() {
    if (pid_ > 0 && !status_) Stop();
    if (output_fd_ >= 0) close(output_fd_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  // What the program printed on both outputs so far.
  const std::string& output() const { return output_; }
  // Its wait status once it ended.
  const std::optional<int>& status() const { return status_; }
  // Whether every writer of its outputs has closed them (the program and
  // whatever it started).
  bool OutputClosed() const { return output_fd_ < 0; }

  // Reads the program's output until done() holds, the program has ended
  // and its output is closed, or the deadline passes; whether done() held.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    for (;;) {
      if (done()) return true;
      // Once the program has ended and its output is closed, nothing more
      // can come.
      if ((Reap() && output_fd_ < 0) || Clock::now() >= end) {
        ReadOutput(std::chrono::milliseconds(0));
        return done();
      }
      ReadOutput(kTick);
    }
  }

  // Waits for the program to end on its own; false when it still runs at
  // the deadline.
  bool WaitForExit(std::chrono::milliseconds deadline) {
    WaitUntil([this] { return status_.has_value(); }, deadline);
    return status_.has_value();
  }

  // Ends the program's process group: SIGTERM, then SIGKILL when the group
  // leader has not ended after `grace`. Its wait status; *killed tells
  // whether SIGKILL was needed.
  int Stop(std::chrono::milliseconds grace = kGrace, bool* killed = nullptr) {
    if (killed != nullptr) *killed = false;
    if (pid_ <= 0) return -1;
    if (!status_) {
      kill(-pid_, SIGTERM);
      if (!WaitForExit(grace)) {
        if (killed != nullptr) *killed = true;
        kill(-pid_, SIGKILL);
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) status_ = status;
      }
    }
    kill(-pid_, SIGKILL);  // whatever of the group is left
    return status_.value_or(-1);
  }

 private:
  // True once the program has ended (and was waited for).
  bool Reap() {
    if (status_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = status;
    return true;
  }

  // Takes what the pipe holds, waiting up to `wait` for something to come.
  void ReadOutput(std::chrono::milliseconds wait) {
    if (output_fd_ < 0) {  // every writer is gone: only the wait is left
      poll(nullptr, 0, static_cast<int>(wait.count()));
      return;
    }
    pollfd in{output_fd_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(output_fd_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<size_t>(n));
    if (n == 0) {
      close(output_fd_);
      output_fd_ = -1;
    }
  }

  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string output_;
  std::string error_;
  std::optional<int> status_;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_CHILDPROCESS_H_
