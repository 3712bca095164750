#include "platform/file/SaveFile.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/AsOtherUser.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSizeLimit.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr char kAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// One entry of an ACL as the kernel stores it in system.posix_acl_access.
struct AclEntry {
  uint16_t tag;  // 1 user::, 2 user:id:, 4 group::, 8 group:id:, 0x10 mask::, 0x20 other::
  uint16_t perm;
  uint32_t id;
};

std::string AclBytes(const std::vector<AclEntry>& entries) {
  std::string bytes;
  const auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);  // the format's version
  for (const AclEntry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return bytes;
}

constexpr uint32_t kNoId = 0xffffffff;
// user::rw- user:1002:rw- group::r-- mask::rw- other::---: the group may
// only read, while the mode's group bits (the mask) say rw.
const std::string kGroupReadsOnly = AclBytes(
    {{1, 6, kNoId}, {2, 6, 1002}, {4, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});

// What `setfacl -m d:u:1002:rw,d:g::rw,d:m:rw,d:o::-` gives a 0755 folder:
// user::rwx user:1002:rw- group::rw- mask::rw- other::---.
const std::string kSharedDefault = AclBytes(
    {{1, 7, kNoId}, {2, 6, 1002}, {4, 6, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});

std::optional<std::string> Attribute(const fs::path& path, const char* name) {
  char value[4096];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(size));
}

bool SetAttribute(const fs::path& path, const char* name, const std::string& value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// A file's bytes as runs ("3010 O, 12 N"), for files of one repeated byte
// or a few, so that a failure says what was left without a page of bytes.
std::string Runs(const fs::path& path) {
  const std::string bytes = testsupport::FileBytes(path);
  std::string runs;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = std::min(bytes.find_first_not_of(bytes[start], start), bytes.size());
    if (!runs.empty()) runs += ", ";
    runs += std::to_string(end - start) + " " + bytes[start];
    start = end;
  }
  return runs;
}

struct stat Stat(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/savefile_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (fs::is_directory(entry.symlink_status())) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Everything in the folder but the names given: a temporary file left
  // behind shows here.
  static int Entries(const fs::path& dir) {
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  int Entries() const { return Entries(dir_); }

  // Mounts a file system of the test's own at dir_/mnt, in a mount
  // namespace of this test program's own, so the machine never sees it.
  // False where this process may not (not root).
  bool MountOwn(const char* type, const char* options) {
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    fs::create_directory(dir_ / "mnt");
    if (mount(type, (dir_ / "mnt").c_str(), type, 0, options) != 0) return false;
    mounted_ = dir_ / "mnt";
    return true;
  }

  // dir_/<name>/file holding "old text", the folder and the file given
  // these owners and modes; empty when they cannot be given.
  fs::path CaseFile(const std::string& name, uid_t folder_owner, gid_t folder_group,
                    mode_t folder_mode, uid_t file_owner, gid_t file_group, mode_t file_mode) {
    const fs::path folder = dir_ / name;
    const fs::path path = folder / "file";
    fs::create_directory(folder);
    Write(path, "old text");
    const bool given = chown(folder.c_str(), folder_owner, folder_group) == 0 &&
                       chmod(folder.c_str(), folder_mode) == 0 &&
                       chown(path.c_str(), file_owner, file_group) == 0 &&
                       chmod(path.c_str(), file_mode) == 0;
    return given ? path : fs::path();
  }
  // body's result, run by root or by a user who is not root.
  static int Run(bool as_root, const std::function<int()>& body) {
    return as_root ? body() : testsupport::AsOtherUser(body);
  }

  fs::path dir_;
  fs::path mounted_;
};

TEST_F(SaveFileTest, ReplacesTheFileWholeKeepingItsModeAndItsLinks) {
  const std::string bytes("new\0\r\nbytes", 11);
  std::string error;

  // A new file gets the mode open() would give it.
  const mode_t mask = umask(022);
  ASSERT_TRUE(SaveFile(dir_ / "new.txt", bytes, &error)) << error;
  umask(mask);
  EXPECT_EQ(testsupport::FileBytes(dir_ / "new.txt"), bytes);
  EXPECT_EQ(fs::status(dir_ / "new.txt").permissions(), fs::perms(0644));

  // An old file keeps its mode.
  Write(dir_ / "old.txt", "old, and longer than the new bytes");
  fs::permissions(dir_ / "old.txt", fs::perms(0640));
  ASSERT_TRUE(SaveFile(dir_ / "old.txt", bytes, &error)) << error;
  EXPECT_EQ(testsupport::FileBytes(dir_ / "old.txt"), bytes);
  EXPECT_EQ(fs::status(dir_ / "old.txt").permissions(), fs::perms(0640));

  // A symbolic link stays a link; its target gets the bytes.
  fs::create_symlink("old.txt", dir_ / "link.txt");
  ASSERT_TRUE(SaveFile(dir_ / "link.txt", "through the link", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(testsupport::FileBytes(dir_ / "old.txt"), "through the link");

  // A second hard link still names the same file afterwards.
  fs::create_hard_link(dir_ / "new.txt", dir_ / "hard.txt");
  ASSERT_TRUE(SaveFile(dir_ / "new.txt", "both names", &error)) << error;
  EXPECT_EQ(testsupport::FileBytes(dir_ / "hard.txt"), "both names");
  EXPECT_EQ(fs::hard_link_count(dir_ / "new.txt"), 2u);

  EXPECT_EQ(Entries(), 4);  // no temporary file left
}

// The names made in `dir` while `body` runs, as inotify reports them.
std::vector<std::string> NamesMade(const fs::path& dir, const std::function<void()>& body) {
  std::vector<std::string> names;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0) {
    ADD_FAILURE() << "inotify: " << std::strerror(errno);
    if (watch >= 0) close(watch);
    return names;
  }
  body();
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(watch, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0) names.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(watch);
  return names;
}

// The temporary file's name must fit where the file's own name just fits,
// and is cut between characters: a UTF-8 name keeps whole characters.
TEST_F(SaveFileTest, ANameAsLongAsTheFolderAllowsIsSaved) {
  std::string euros;  // 85 x U+20AC, 3 bytes each: 255 bytes
  for (int i = 0; i < 85; ++i) euros += "\xe2\x82\xac";
  struct Case {
    std::string name;
    size_t kept;  // the bytes of the name the temporary name begins with
  };
  const Case cases[] = {
      {std::string(249, 'n'), 248},
      {std::string(255, 'n'), 248},
      {euros, 246},
  };
  constexpr size_t kSuffix = 7;  // "." and six random characters
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    const fs::path path = dir_ / c.name;
    std::string error;
    const std::vector<std::string> made = NamesMade(dir_, [&] {
      ASSERT_TRUE(SaveFile(path, "first", &error)) << error;
      ASSERT_TRUE(SaveFile(path, "second", &error)) << error;
    });
    EXPECT_EQ(testsupport::FileBytes(path), "second");
    int temporary = 0;
    for (const std::string& name : made) {
      if (name == c.name) continue;
      ++temporary;
      EXPECT_EQ(name.size(), c.kept + kSuffix);
      EXPECT_EQ(name.substr(0, c.kept), c.name.substr(0, c.kept)) << name;
    }
    EXPECT_EQ(temporary, 2);
  }
  EXPECT_EQ(Entries(), 3);
}

// A link whose end is missing (a link into a share that is not mounted)
// stays a link: the file is made where it points when that folder exists,
// and the save is refused, naming the folder, when it does not. A chain is
// followed as far as the kernel follows one (40 links), no further.
TEST_F(SaveFileTest, ADanglingLinkStaysALink) {
  constexpr int kHops = 41;
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("missing.txt", dir_ / "relative");
  fs::create_symlink(dir_ / "sub" / "new.txt", dir_ / "absolute");
  fs::create_symlink("relative", dir_ / "chain");
  fs::create_symlink("unmounted/share.txt", dir_ / "nofolder");
  fs::create_symlink("loop2", dir_ / "loop1");
  fs::create_symlink("loop1", dir_ / "loop2");
  // hop1 -> hop2 -> ... -> hop41 -> missing.txt
  for (int i = 1; i <= kHops; ++i) {
    const std::string next = i == kHops ? "missing.txt" : "hop" + std::to_string(i + 1);
    fs::create_symlink(next, dir_ / ("hop" + std::to_string(i)));
  }
  // The kernel's own answer for the two longest chains.
  const int forty = open((dir_ / "hop2").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  EXPECT_GE(forty, 0);
  if (forty >= 0) close(forty);
  EXPECT_EQ(open((dir_ / "hop1").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), -1);
  EXPECT_EQ(errno, ELOOP);
  struct Case {
    const char* link;
    fs::path made;  // empty when refused
    std::string error;
  };
  const Case cases[] = {
      {"relative", dir_ / "missing.txt", ""},
      {"absolute", dir_ / "sub" / "new.txt", ""},
      {"chain", dir_ / "missing.txt", ""},
      {"nofolder", "", (dir_ / "unmounted").string() + ": No such file or directory"},
      {"loop1", "", "Too many levels of symbolic links"},
      {"hop2", dir_ / "missing.txt", ""},
      {"hop1", "", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    fs::remove(dir_ / "missing.txt");
    std::string error;
    EXPECT_EQ(SaveFile(dir_ / c.link, "bytes", &error), !c.made.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(fs::is_symlink(dir_ / c.link));
    if (!c.made.empty()) {
      EXPECT_EQ(testsupport::FileBytes(c.made), "bytes");
    }
  }
  EXPECT_EQ(Entries(), 7 + kHops);
  EXPECT_EQ(Entries(dir_ / "sub"), 1);
}

// The refused kinds are made in the test's own folder; a device only where
// this process may make one (root).
TEST_F(SaveFileTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  const bool device = mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const int mknod_errno = errno;
  struct Case {
    fs::path path;
    std::string error;
  };
  std::vector<Case> cases = {
      {dir_ / "fifo", "a FIFO, not a regular file"},
      {dir_ / "folder", "a folder, not a regular file"},
      {dir_ / "missing" / "file", "No such file or directory"},
  };
  if (device) cases.push_back({dir_ / "null", "a character device, not a regular file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(SaveFile(c.path, "bytes", &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(Entries(), device ? 3 : 2);
  if (device) {
    EXPECT_TRUE(fs::is_character_file(dir_ / "null"));
  }
  if (!device) GTEST_SKIP() << "no device can be made here: " << std::strerror(mknod_errno);
}

// A write past the file size limit fails as one to a full disk does: the
// reason is given, the old file is whole and no temporary file is left.
// Written in place (a second hard link), the room is reserved first. A
// file of exactly the limit still fits.
TEST_F(SaveFileTest, AWriteTheDiskCutsShortIsReportedAndTheOldFileStays) {
  constexpr size_t kLimit = 8192;
  struct Case {
    const char* name;
    size_t old_size;
    size_t new_size;
    bool hard_link;
    std::string error;  // empty when saved
  };
  const Case cases[] = {
      {"replaced", 3, 9000, false, "File too large"},
      {"in place, growing", 3010, 12000, true, "File too large"},
      {"in place, within the old size", 12000, 10000, true, "File too large"},
      {"replaced, exactly the limit", 3, kLimit, false, ""},
      {"in place, exactly the limit", 3010, kLimit, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    Write(path, std::string(c.old_size, 'O'));
    if (c.hard_link) fs::create_hard_link(path, path.string() + ".link");
    std::string error;
    {
      testsupport::FileSizeLimit limit(kLimit);
      EXPECT_EQ(SaveFile(path, std::string(c.new_size, 'N'), &error), c.error.empty());
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Runs(path), c.error.empty() ? std::to_string(c.new_size) + " N"
                                          : std::to_string(c.old_size) + " O");
  }
  EXPECT_EQ(Entries(), 8);
}

// On a full disk, and on a file system that cannot reserve room, a save in
// place leaves the old bytes whole; bytes that fit where the old ones were
// are still written. File systems of the test's own, mounted where only
// this test program sees them.
TEST_F(SaveFileTest, AnInPlaceSaveTheDiskCannotHoldLeavesTheOldBytes) {
  struct Case {
    const char* type;
    const char* options;
    size_t old_size;
    size_t new_size;
    std::string error;  // empty when saved
  };
  const Case cases[] = {
      {"tmpfs", "size=64k", 12000, 20000, "No space left on device"},
      {"tmpfs", "size=64k", 12000, 11000, ""},
      {"ramfs", "", 3000, 9000,
       "Operation not supported: the file system cannot reserve room for the new bytes"},
      {"ramfs", "", 9000, 3000, ""},
      {"ramfs", "", 3000, 3000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.new_size));
    if (!MountOwn(c.type, c.options)) GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    const fs::path path = mounted_ / "kept";
    Write(path, std::string(c.old_size, 'O'));
    fs::create_hard_link(path, mounted_ / "second");
    // The rest of a small file system filled.
    std::ofstream filler(mounted_ / "filler", std::ios::binary);
    if (c.options[0] != '\0') filler << std::string(64 << 10, 'F');
    filler.close();
    std::string error;
    EXPECT_EQ(SaveFile(path, std::string(c.new_size, 'N'), &error), c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Runs(mounted_ / "second"),
              c.error.empty() ? std::to_string(c.new_size) + " N" : std::to_string(c.old_size) + " O");
    ASSERT_EQ(umount2(mounted_.c_str(), 0), 0);
    mounted_.clear();
  }
}

// What the user may not write is refused before anything is written, by
// the kernel's rule for the effective ids; root keeps its rights. A file
// the user may write but not replace is written in place (it keeps its
// inode) and stays as it was: another user's (a replacement would make it
// the user's own; one in a sticky folder), the user's own in a folder the
// user may not write, and the user's own of a group the user is not in
// (the new file could not be given that group).
TEST_F(SaveFileTest, WhatTheUserMayNotWriteIsRefusedAndAnotherUsersFileStaysTheirs) {
  using testsupport::kNobody;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
  struct Case {
    const char* name;
    mode_t folder_mode;
    gid_t folder_group;
    mode_t file_mode;
    uid_t file_owner;
    gid_t file_group;
    bool as_root;
    std::string error;  // empty when saved
    bool replaced;      // a new file in its place, rather than the old one written
  };
  const Case cases[] = {
      {"read-only, own", 0777, 0, 0444, kNobody, kNobody, false, "Permission denied", false},
      {"another user's, read-only for others", 0755, 0, 0644, 0, kNobody, false,
       "Permission denied", false},
      {"a group member's 0640 in a shared folder", 02770, kNobody, 0640, 0, kNobody, false,
       "Permission denied", false},
      {"a group member's 0660 in a shared folder", 02770, kNobody, 0660, 0, kNobody, false, "",
       false},
      {"another user's 0666 in a folder closed to the user", 0755, 0, 0666, 0, kNobody, false,
       "", false},
      {"another user's 0666 in a sticky folder", 01777, 0, 0666, 0, kNobody, false, "", false},
      {"own, in a folder closed to the user", 0755, 0, 0644, kNobody, kNobody, false, "", false},
      {"own, of a group the user is not in", 0777, 0, 0644, kNobody, 0, false, "", false},
      {"read-only, saved by root", 0755, 0, 0444, kNobody, kNobody, true, "", true},
  };
  fs::permissions(dir_, fs::perms(0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = CaseFile(c.name, 0, c.folder_group, c.folder_mode, c.file_owner,
                                   c.file_group, c.file_mode);
    ASSERT_FALSE(path.empty());
    const struct stat before = Stat(path);
    EXPECT_EQ(Run(c.as_root,
                  [&] {
                    std::string error;
                    if (SaveFile(path, "new", &error)) return c.error.empty() ? 0 : 1;
                    return error == c.error ? 0 : 2;
                  }),
              0);
    EXPECT_EQ(testsupport::FileBytes(path), c.error.empty() ? "new" : "old text");
    const struct stat after = Stat(path);
    EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Entries(path.parent_path()), 1);
  }
}

// The user's own setgid file of a group the user is not in, in a setgid
// folder: the new file would get the group from the folder, but fchmod
// drops the setgid bit silently for such a user, so a replacement would
// lose it. The file is written in place instead, and ends as a plain write
// by that user leaves a twin of it (since Linux 6.2 such a write drops the
// bit too; before, it kept it).
TEST_F(SaveFileTest, ASetgidBitTheNewFileCannotTakeIsWrittenInPlace) {
  using testsupport::kNobody;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another group";
  fs::permissions(dir_, fs::perms(0755));
  const fs::path path = CaseFile("setgid", 0, 0, 02777, kNobody, 0, 02644);
  ASSERT_FALSE(path.empty());
  const fs::path twin = path.parent_path() / "twin";
  fs::copy_file(path, twin);
  ASSERT_EQ(chown(twin.c_str(), kNobody, 0), 0);
  ASSERT_EQ(chmod(twin.c_str(), 02644), 0);
  const struct stat before = Stat(path);
  EXPECT_EQ(testsupport::AsOtherUser([&] {
              const int fd = open(twin.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
              if (fd < 0 || write(fd, "new", 3) != 3 || close(fd) != 0) return 1;
              std::string error;
              return SaveFile(path, "new", &error) ? 0 : 2;
            }),
            0);
  EXPECT_EQ(testsupport::FileBytes(path), "new");
  const struct stat after = Stat(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, Stat(twin).st_mode);
  EXPECT_EQ(Entries(path.parent_path()), 2);
}

// The new file is the old one again, besides its bytes: owner, group, mode
// (setgid included), ACL entries and extended attributes, and nothing it
// lacked (the ACL a folder's default gives a new file). It replaces the
// old file rather than being written over it.
TEST_F(SaveFileTest, KeepsOwnerModeAclAndExtendedAttributes) {
  using testsupport::kNobody;
  if (!SetAttribute(dir_, "user.probe", "x")) {
    GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  struct Case {
    const char* name;
    mode_t mode;
    std::string acl;          // empty: none
    std::string default_acl;  // the folder's, empty: none
    bool as_root;
  };
  const Case cases[] = {
      {"another user's setgid file, saved by root", 02640, "", "", true},
      {"another user's file with an ACL, saved by root", 0660, kGroupReadsOnly, "", true},
      {"the user's own file with an ACL", 0660, kGroupReadsOnly, "", false},
      {"no ACL, in a folder with a default ACL", 0640, "", kGroupReadsOnly, false},
  };
  fs::permissions(dir_, fs::perms(0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = CaseFile(c.name, kNobody, kNobody, 0755, kNobody, kNobody, c.mode);
    ASSERT_FALSE(path.empty());
    const fs::path folder = path.parent_path();
    ASSERT_TRUE(SetAttribute(path, "user.note", "kept"));
    if (!c.acl.empty()) {
      ASSERT_TRUE(SetAttribute(path, kAcl, c.acl));
    }
    if (!c.default_acl.empty()) {
      ASSERT_TRUE(SetAttribute(folder, kDefaultAcl, c.default_acl));
    }
    const struct stat before = Stat(path);
    EXPECT_EQ(Run(c.as_root, [&] {
                std::string error;
                return SaveFile(path, "new", &error) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(testsupport::FileBytes(path), "new");
    const struct stat after = Stat(path);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNobody);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Attribute(path, "user.note"), "kept");
    EXPECT_EQ(Attribute(path, kAcl), c.acl.empty() ? std::nullopt : std::optional(c.acl));
    EXPECT_EQ(Entries(folder), 1);
  }
}

// A new file gets what a file the user makes there with open(O_CREAT,
// 0666) gets: the mode the umask leaves, or the folder's default ACL and
// the mode it implies, so no one may read it whom the folder leaves out
// and everyone it names may write it.
TEST_F(SaveFileTest, ANewFileGetsWhatTheFolderGivesAFileTheUserMakes) {
  using testsupport::kNobody;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  struct Case {
    const char* name;
    mode_t umask;
    std::string default_acl;  // the folder's, empty: none
    mode_t mode;
  };
  const Case cases[] = {
      {"umask 027", 027, "", 0640},
      {"a shared folder's default ACL", 022, kSharedDefault, 0660},
  };
  fs::permissions(dir_, fs::perms(0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    fs::permissions(folder, fs::perms(0755));
    if (!c.default_acl.empty()) {
      ASSERT_TRUE(SetAttribute(folder, kDefaultAcl, c.default_acl)) << std::strerror(errno);
    }
    const fs::path made = folder / "made";
    const fs::path saved = folder / "saved";
    EXPECT_EQ(testsupport::AsOtherUser([&] {
                umask(c.umask);
                const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
                if (fd < 0) return 1;
                close(fd);
                std::string error;
                return SaveFile(saved, "new", &error) ? 0 : 2;
              }),
              0);
    EXPECT_EQ(testsupport::FileBytes(saved), "new");
    EXPECT_EQ(Stat(made).st_mode, S_IFREG | c.mode);
    EXPECT_EQ(Stat(saved).st_mode, Stat(made).st_mode);
    EXPECT_EQ(Attribute(made, kAcl).has_value(), !c.default_acl.empty());
    EXPECT_EQ(Attribute(saved, kAcl), Attribute(made, kAcl));
    EXPECT_EQ(Entries(folder), 2);
  }
}

// A link in a sticky folder others may write (such as /tmp) is followed
// only where the kernel's protection of such links would follow it: when
// it is the saver's own or the folder owner's. Another user's link there
// may have been planted to have the saver overwrite or make a file of the
// planter's choosing: refused, with the reason, and nothing changes. Links
// in other folders are followed as before.
TEST_F(SaveFileTest, ALinkAnotherUserPlantedInAStickyFolderIsNotFollowed) {
  using testsupport::kNobody;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links of two users";
  constexpr uid_t kPlanter = 1002;
  // The saver's own folder, and two that everyone may write.
  const fs::path own = dir_ / "own";
  const fs::path sticky = dir_ / "sticky";
  const fs::path open_folder = dir_ / "open";
  fs::permissions(dir_, fs::perms(0755));
  fs::create_directory(own);
  fs::create_directory(sticky);
  fs::create_directory(open_folder);
  ASSERT_EQ(chown(own.c_str(), kNobody, kNobody), 0);
  fs::permissions(own, fs::perms(0700));
  fs::permissions(sticky, fs::perms(01777));
  fs::permissions(open_folder, fs::perms(0777));
  struct Case {
    fs::path link;
    std::string points_to;  // the link's text
    uid_t link_owner;
    fs::path saved;         // the path saved to
    fs::path target;        // the file the link leads to
    bool exists;            // whether the target exists before
    std::string error;      // empty when saved
  };
  const std::string refusal = " is a symbolic link of another user (1002) in a sticky folder "
                              "others may write";
  const Case cases[] = {
      {sticky / "report.xml", own / "notes.txt", kPlanter, sticky / "report.xml",
       own / "notes.txt", true, (sticky / "report.xml").string() + refusal},
      {sticky / "new.xml", own / "planted.txt", kPlanter, sticky / "new.xml",
       own / "planted.txt", false, (sticky / "new.xml").string() + refusal},
      {sticky / "docs", own, kPlanter, sticky / "docs" / "letter.txt", own / "letter.txt",
       true, (sticky / "docs").string() + refusal},
      {sticky / "mine.xml", own / "mine.txt", kNobody, sticky / "mine.xml", own / "mine.txt",
       false, ""},
      {sticky / "folder-owners.xml", own / "shared.txt", 0, sticky / "folder-owners.xml",
       own / "shared.txt", true, ""},
      {open_folder / "report.xml", own / "open.txt", kPlanter, open_folder / "report.xml",
       own / "open.txt", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    fs::create_symlink(c.points_to, c.link);
    ASSERT_EQ(lchown(c.link.c_str(), c.link_owner, c.link_owner), 0);
    if (c.exists) {
      Write(c.target, "old text");
      ASSERT_EQ(chown(c.target.c_str(), kNobody, kNobody), 0);
    }
    const int before = Entries(c.link.parent_path());
    EXPECT_EQ(testsupport::AsOtherUser([&] {
                std::string error;
                const bool saved = SaveFile(c.saved, "new", &error);
                return saved == c.error.empty() && error == c.error ? 0 : 1;
              }),
              0);
    if (c.error.empty()) {
      EXPECT_EQ(testsupport::FileBytes(c.target), "new");
    } else if (c.exists) {
      EXPECT_EQ(testsupport::FileBytes(c.target), "old text");
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.target)));
    }
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(Entries(c.link.parent_path()), before);
  }
}

}  // namespace
}  // namespace platform
