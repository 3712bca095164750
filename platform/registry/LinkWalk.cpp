#include "platform/registry/LinkWalk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file/MayTrustOwner.h"

namespace platform {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Puts the names of `text` in front of `pending`, in order; empty names
// and "." name the folder they stand in and are left out.
void PushFront(std::deque<std::string>& pending, std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const size_t slash = text.find('/');
    const std::string_view name = text.substr(0, slash);
    if (!name.empty() && name != ".") names.emplace_back(name);
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  pending.insert(pending.begin(), names.begin(), names.end());
}

// Whether the link `link` (its lstat in `st`) in `folder` may be followed;
// otherwise false with the reason in *reason.
bool MayFollow(const std::string& folder, const std::string& link, const struct stat& st,
               std::string* reason) {
  if (LinkWalk::MayTrust(folder, st.st_uid, reason)) return true;
  if (reason->empty()) {
    *reason = link + " is a symbolic link of another user (" + std::to_string(st.st_uid) +
              ") in a folder others may write";
  }
  return false;
}

}  // namespace

bool LinkWalk::MayTrust(const std::string& folder, uid_t owner, std::string* reason) {
  return MayTrustOwner(folder, owner, SharedFolders::kWritableByOthers, reason);
}

LinkWalk LinkWalk::Follow(const std::string& path) {
  const auto failed = [](std::string reason) {
    return LinkWalk(false, std::string(), std::move(reason));
  };
  if (path.empty()) return failed(std::strerror(ENOENT));
  std::string resolved = "/";
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof(cwd)) == nullptr) return failed(std::strerror(errno));
    resolved = cwd;
  }
  std::deque<std::string> pending;
  PushFront(pending, path);
  int links = 0;
  // How many names at the end of `resolved` do not exist yet: below them
  // nothing is looked up, and ".." simply drops one.
  int missing = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == "..") {
      resolved = Parent(resolved);
      if (missing > 0) --missing;
      continue;
    }
    const std::string next = Join(resolved, name);
    if (missing > 0) {
      resolved = next;
      ++missing;
      continue;
    }
    struct stat st {};
    if (lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT) return failed(std::strerror(errno));
      resolved = next;
      missing = 1;
      continue;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return failed(std::strerror(ELOOP));
      std::string refusal;
      if (!MayFollow(resolved, next, st, &refusal)) return failed(std::move(refusal));
      std::error_code ec;
      const std::string text = std::filesystem::read_symlink(next, ec).string();
      if (ec) return failed(ec.message());
      // A relative link goes on from the folder that holds it.
      if (!text.empty() && text[0] == '/') resolved = "/";
      PushFront(pending, text);
      continue;
    }
    if (!pending.empty() && !S_ISDIR(st.st_mode)) return failed(std::strerror(ENOTDIR));
    resolved = next;
  }
  return LinkWalk(true, std::move(resolved), std::string());
}

}  // namespace platform
