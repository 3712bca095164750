#include "platform/file/SaveFile.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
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
  // these owners and modes (the file's group is kNobody's); empty when they
  // cannot be given.
  fs::path CaseFile(const std::string& name, uid_t folder_owner, gid_t folder_group,
                    mode_t folder_mode, uid_t file_owner, mode_t file_mode) {
    const fs::path folder = dir_ / name;
    const fs::path path = folder / "file";
    fs::create_directory(folder);
    Write(path, "old text");
    const bool given = chown(folder.c_str(), folder_owner, folder_group) == 0 &&
                       chmod(folder.c_str(), folder_mode) == 0 &&
                       chown(path.c_str(), file_owner, testsupport::kNobody) == 0 &&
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

// The temporary file's name must fit where the file's own name just fits.
TEST_F(SaveFileTest, ANameAsLongAsTheFolderAllowsIsSaved) {
  for (const size_t length : {249u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path path = dir_ / std::string(length, 'n');
    std::string error;
    ASSERT_TRUE(SaveFile(path, "first", &error)) << error;
    ASSERT_TRUE(SaveFile(path, "second", &error)) << error;
    EXPECT_EQ(testsupport::FileBytes(path), "second");
  }
  EXPECT_EQ(Entries(), 2);
}

// A link whose end is missing (a link into a share that is not mounted)
// stays a link: the file is made where it points when that folder exists,
// and the save is refused, naming the folder, when it does not.
TEST_F(SaveFileTest, ADanglingLinkStaysALink) {
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("missing.txt", dir_ / "relative");
  fs::create_symlink(dir_ / "sub" / "new.txt", dir_ / "absolute");
  fs::create_symlink("relative", dir_ / "chain");
  fs::create_symlink("unmounted/share.txt", dir_ / "nofolder");
  fs::create_symlink("loop2", dir_ / "loop1");
  fs::create_symlink("loop1", dir_ / "loop2");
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
  EXPECT_EQ(Entries(), 7);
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
// Written in place (a second hard link), the room is reserved first.
TEST_F(SaveFileTest, AWriteTheDiskCutsShortIsReportedAndTheOldFileStays) {
  struct Case {
    const char* name;
    size_t old_size;
    size_t new_size;
    bool hard_link;
  };
  const Case cases[] = {
      {"replaced", 3, 9000, false},
      {"in place, growing", 3010, 12000, true},
      {"in place, within the old size", 12000, 10000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    Write(path, std::string(c.old_size, 'O'));
    if (c.hard_link) fs::create_hard_link(path, path.string() + ".link");
    std::string error;
    {
      testsupport::FileSizeLimit limit(8192);
      EXPECT_FALSE(SaveFile(path, std::string(c.new_size, 'N'), &error));
    }
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(Runs(path), std::to_string(c.old_size) + " O");
  }
  EXPECT_EQ(Entries(), 5);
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
// the user may write but not replace (another user's, which a replacement
// would make the user's own; one in a sticky folder) is written in place
// and stays its owner's.
TEST_F(SaveFileTest, WhatTheUserMayNotWriteIsRefusedAndAnotherUsersFileStaysTheirs) {
  using testsupport::kNobody;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of two users";
  struct Case {
    const char* name;
    mode_t folder_mode;
    gid_t folder_group;
    mode_t file_mode;
    uid_t file_owner;
    bool as_root;
    std::string error;  // empty when saved
  };
  const Case cases[] = {
      {"read-only, own", 0777, 0, 0444, kNobody, false, "Permission denied"},
      {"another user's, read-only for others", 0755, 0, 0644, 0, false, "Permission denied"},
      {"a group member's 0640 in a shared folder", 02770, kNobody, 0640, 0, false,
       "Permission denied"},
      {"a group member's 0660 in a shared folder", 02770, kNobody, 0660, 0, false, ""},
      {"another user's 0666 in a folder closed to the user", 0755, 0, 0666, 0, false, ""},
      {"another user's 0666 in a sticky folder", 01777, 0, 0666, 0, false, ""},
      {"read-only, saved by root", 0755, 0, 0444, kNobody, true, ""},
  };
  fs::permissions(dir_, fs::perms(0755));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path =
        CaseFile(c.name, 0, c.folder_group, c.folder_mode, c.file_owner, c.file_mode);
    ASSERT_FALSE(path.empty());
    const struct stat before = Stat(path);
    EXPECT_EQ(Run(c.as_root,
                  [&] {
                    std::string error;
                    const bool saved = SaveFile(path, "new", &error);
                    return saved == c.error.empty() && error == c.error ? 0 : 1;
                  }),
              0);
    EXPECT_EQ(testsupport::FileBytes(path), c.error.empty() ? "new" : "old text");
    const struct stat after = Stat(path);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(Entries(path.parent_path()), 1);
  }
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
    const fs::path path = CaseFile(c.name, kNobody, kNobody, 0755, kNobody, c.mode);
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

}  // namespace
}  // namespace platform
