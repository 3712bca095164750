#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/registry/LinkWalk.h"
#include "platform/registry/RegistryHive.h"
#include "platform/registry/RegistryOperation.h"
#include "testsupport/AsOtherUser.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TempRegistryDir.h"
#include "testsupport/WaitForChild.h"

namespace {

namespace fs = std::filesystem;

constexpr char kKey[] = "SOFTWARE\\Velmar\\POS\\RULEBENCH";

// Files beside the user hive other than its lock and its backup: what a
// writer leaves when it dies in the middle of a write.
std::vector<std::string> StrayFiles(const fs::path& dir) {
  const std::string prefix = "HKEY_CURRENT_USER.reg.";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    if (name == prefix + "lock" || name == prefix + "bak") continue;
    names.push_back(name);
  }
  return names;
}

bool CanOpenForReading(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// What code run as another user found: its exit status (the number of its
// checks that failed, or -1 when it did not exit normally) and what it
// wrote to standard error.
struct ChildRun {
  int failed;
  std::string messages;
};

// For code run in a child: a check that fails is said on standard error
// and counted.
class ChildChecks {
 public:
  void Equal(LONG got, LONG want, const std::string& what) {
    if (got == want) return;
    std::fprintf(stderr, "check failed: %s: %ld, expected %ld\n", what.c_str(),
                 static_cast<long>(got), static_cast<long>(want));
    ++failed_;
  }
  void True(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "check failed: %s\n", what.c_str());
    ++failed_;
  }
  int failed() const { return failed_; }

 private:
  int failed_ = 0;
};

// The users of the tests of what another user may have planted: the user
// the registry calls run as, one who plants, and the owner of a folder.
constexpr uid_t kUser = testsupport::kNobody;
constexpr uid_t kPlanter = 4242;
constexpr uid_t kFolderOwner = 4243;
// A user who writes a hive of their own.
constexpr uid_t kHiveOwner = 4244;

// Gives `root` and everything under it (links themselves, not what they
// name) to the user testsupport::AsOtherUser runs as, when the test runs as
// root; otherwise they are the test's user's already.
bool GiveToOtherUser(const fs::path& root) {
  if (geteuid() != 0) return true;
  bool ok = lchown(root.c_str(), testsupport::kNobody, testsupport::kNobody) == 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    ok &= lchown(entry.path().c_str(), testsupport::kNobody, testsupport::kNobody) == 0;
  }
  return ok;
}

// Runs body in a child process that is not root (`user` when the test runs
// as root), with the registry in `folder`, and keeps what it writes to
// standard error. Permissions hold there as they do for any user, root's
// access() included.
ChildRun RunAsOtherUser(const fs::path& folder, const std::function<void(ChildChecks&)>& body,
                        uid_t user = testsupport::kNobody) {
  // In memory: the test writes no file outside its own folder.
  FILE* messages = fdopen(memfd_create("messages", MFD_CLOEXEC), "w+");
  if (messages == nullptr) return {-1, "no room for the child's messages"};
  const int status = testsupport::AsOtherUser([&] {
    if (dup2(fileno(messages), STDERR_FILENO) < 0) return 125;
    // Changing user made the child's /proc/self root's; it is its own again.
    prctl(PR_SET_DUMPABLE, 1);
    setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
    ChildChecks checks;
    body(checks);
    return std::min(checks.failed(), 100);
  }, testsupport::kChildDeadline, user);
  std::string text;
  std::rewind(messages);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof(buf), messages)) > 0;) text.append(buf, n);
  std::fclose(messages);
  return {status, text};
}

// Points the registry at a fresh temporary folder for each test.
class RegistryTest : public ::testing::Test {
 protected:

  HKEY CreateKey(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  std::string Query(HKEY key, const char* name, DWORD* type = nullptr) {
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) {
      return "<missing>";
    }
    std::string data(size, '\0');
    EXPECT_EQ(RegQueryValueExA(key, name, nullptr, type,
                               reinterpret_cast<BYTE*>(data.data()), &size),
              ERROR_SUCCESS);
    data.resize(size);
    return data;
  }

  testsupport::TempRegistryDir temp_;
  const fs::path& dir_ = temp_.path();
  // The user hive and its lock, for the tests of a lock another program holds.
  const fs::path user_hive_ = dir_ / "HKEY_CURRENT_USER.reg";
  const fs::path user_lock_ = dir_ / "HKEY_CURRENT_USER.reg.lock";
};

TEST_F(RegistryTest, ValuesRoundTripThroughTheHiveFile) {
  const std::string values[] = {
      "template line\r\nsecond \"line\" with C:\\path\\\r\n",
      std::string("\xC0\xE1\xE2 \xB9 \xA8\xB8\xFF"),
      std::string(10240, 'T'),
      "",
  };
  HKEY key = CreateKey(HKEY_CURRENT_USER, kKey);
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::string name = std::string("v").append(std::to_string(i));
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(values[i].data()),
                             static_cast<DWORD>(values[i].size())),
              ERROR_SUCCESS);
  }
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Another program reads the file afresh: the file alone carries the data.
  const std::string text = testsupport::FileBytes(dir_ / "HKEY_CURRENT_USER.reg");
  ASSERT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  ASSERT_NE(text.find("[HKEY_CURRENT_USER\\SOFTWARE\\Velmar\\POS\\RULEBENCH]"),
            std::string::npos);

  HKEY again = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\velmar\\pos\\rulebench", 0, KEY_READ,
                          &again),
            ERROR_SUCCESS);
  for (size_t i = 0; i < std::size(values); ++i) {
    DWORD type = 0;
    EXPECT_EQ(Query(again, std::string("V").append(std::to_string(i)).c_str(), &type), values[i]) << i;
    EXPECT_EQ(type, REG_SZ);
  }
  RegCloseKey(again);
}

TEST_F(RegistryTest, QueryFollowsTheBufferSizeProtocol) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "K");
  const char text[] = "abcdef";
  ASSERT_EQ(RegSetValueExA(key, "t", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 7),
            ERROR_SUCCESS);
  DWORD size = 3;
  BYTE buf[8] = {};
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 7u);
  size = 7;
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "abcdef");
  EXPECT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "absent", nullptr, nullptr, buf, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, OpenCreateAndDispositions) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  // A handle opens further keys relative to itself.
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExA(key, "Sub\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmar\\POS\\RULEBENCH\\Sub", 0,
                          KEY_READ, &sub),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  EXPECT_EQ(RegOpenKeyExA(key, "a\\\\b", 0, KEY_READ, &sub), ERROR_BAD_PATHNAME);
  RegCloseKey(key);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesWritesLikeAMachineHive) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Existing");
  RegCloseKey(key);
  platform::SetHiveReadOnly(HKEY_LOCAL_MACHINE, true);

  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Existing", 0, KEY_ALL_ACCESS, &key),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Existing", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  EXPECT_FALSE(fs::exists(dir_ / "HKEY_LOCAL_MACHINE.reg.bak"));
}

TEST_F(RegistryTest, DeleteKeyAndTree) {
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Top\\Mid\\Leaf"));
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Top\\Other"));
  HKEY leaf = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Top\\Mid\\Leaf", 0, KEY_ALL_ACCESS, &leaf),
            ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Top\\Mid"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Top\\Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Top\\Mid"), ERROR_SUCCESS);
  // An open handle to a deleted key fails as on Windows.
  EXPECT_EQ(RegSetValueExA(leaf, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_KEY_DELETED);
  RegCloseKey(leaf);

  HKEY top = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Top", 0, KEY_ALL_ACCESS, &top), ERROR_SUCCESS);
  char name[8];
  DWORD length = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(top, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Other");
  EXPECT_EQ(length, 5u);
  length = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(top, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteKeyA(top, "Other"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  RegCloseKey(top);
}

TEST_F(RegistryTest, EnumValuesGivesNamesTypesAndData) {
  HKEY key = CreateKey(HKEY_CLASSES_ROOT, "Tillwire.Net\\CLSID");
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("{id}"), 5),
            ERROR_SUCCESS);
  const DWORD n = 7;
  ASSERT_EQ(RegSetValueExA(key, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4),
            ERROR_SUCCESS);
  char name[8];
  DWORD length = sizeof(name);
  DWORD type = 0;
  BYTE data[8];
  DWORD size = sizeof(data);
  ASSERT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(type, REG_SZ);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "{id}");
  length = sizeof(name);
  size = sizeof(data);
  ASSERT_EQ(RegEnumValueA(key, 1, name, &length, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "n");
  EXPECT_EQ(type, REG_DWORD);
  length = sizeof(name);
  EXPECT_EQ(RegEnumValueA(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteValueA(key, "n"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "n"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_NE(testsupport::FileBytes(dir_ / "HKEY_CLASSES_ROOT.reg").find("@=\"{id}\""), std::string::npos);
}

// Two processes write at once, in the same folder or one through a link
// to the other's hive (both lock the file the write replaces).
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  const fs::path links = dir_ / "links";
  ASSERT_TRUE(fs::create_directory(links));
  ASSERT_EQ(symlink("../HKEY_CURRENT_USER.reg", (links / "HKEY_CURRENT_USER.reg").c_str()), 0);
  RegCloseKey(CreateKey(HKEY_CURRENT_USER, "Shared"));
  constexpr int kWrites = 40;
  auto write_values = [](const std::string& prefix) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
      return false;
    }
    bool ok = true;
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = prefix + std::to_string(i);
      ok &= RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(name.c_str()),
                           static_cast<DWORD>(name.size())) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return ok;
  };
  struct Case {
    const char* what;
    fs::path child_folder;  // the registry folder of the child process
  };
  const Case cases[] = {{"same folder", dir_}, {"child through a link", links}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("POSBRIDGE_REGISTRY_DIR", c.child_folder.c_str(), 1);
      _exit(write_values(std::string("child ") + c.what) ? 0 : 1);
    }
    EXPECT_TRUE(write_values(std::string("parent ") + c.what));
    EXPECT_EQ(testsupport::WaitForChild(child), 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (int i = 0; i < kWrites; ++i) {
      for (const char* prefix : {"child ", "parent "}) {
        const std::string name = prefix + std::string(c.what) + std::to_string(i);
        EXPECT_EQ(Query(key, name.c_str()), name);
      }
    }
    RegCloseKey(key);
  }
  // No temporary file is left behind, and the link stays.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".reg."), entry.path().string().find(".reg.lock"))
        << entry.path();
  }
  EXPECT_EQ(fs::symlink_status(links / "HKEY_CURRENT_USER.reg").type(), fs::file_type::symlink);
}

TEST_F(RegistryTest, ChangeStartsFromTheFileEvenWhenItLooksUnchanged) {
  // Another writer's file can get the inode of the one it replaced, the same
  // size and, within one clock tick, the same time stamp. Simulated here by
  // rewriting the file in place and putting its time stamp back.
  HKEY key = CreateKey(HKEY_CURRENT_USER, "K");
  ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 1),
            ERROR_SUCCESS);
  const fs::path hive = dir_ / "HKEY_CURRENT_USER.reg";
  struct stat before {};
  ASSERT_EQ(stat(hive.c_str(), &before), 0);
  std::string text = testsupport::FileBytes(hive);
  const size_t at = text.find("\"a\"=hex(1):31");
  ASSERT_NE(at, std::string::npos) << text;
  text[at + 12] = '2';
  std::ofstream(hive, std::ios::binary | std::ios::trunc) << text;
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, hive.c_str(), times, 0), 0);

  ASSERT_EQ(RegSetValueExA(key, "b", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "a"), "2");
  EXPECT_EQ(Query(key, "b"), "x");
  RegCloseKey(key);
}

// A hive's link re-pointed at another file is written where it now ends,
// even when that file holds the same text as the one it named before (the
// store once took the new file for the one it had read and wrote the old).
TEST_F(RegistryTest, LinkRepointedAtAnEqualFileIsWrittenWhereItNowEnds) {
  const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n\n";
  const fs::path first = dir_ / "first.reg";
  const fs::path second = dir_ / "second.reg";
  std::ofstream(first, std::ios::binary) << text;
  std::ofstream(second, std::ios::binary) << text;
  const fs::path hive = dir_ / "HKEY_CURRENT_USER.reg";
  ASSERT_EQ(symlink("first.reg", hive.c_str()), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "v"), std::string("1\0", 2));

  fs::remove(hive);
  ASSERT_EQ(symlink("second.reg", hive.c_str()), 0);
  ASSERT_EQ(RegSetValueExA(key, "w", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 1),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(testsupport::FileBytes(first), text);
  EXPECT_NE(testsupport::FileBytes(second).find("\"w\"=hex(1):32"), std::string::npos)
      << testsupport::FileBytes(second);
  EXPECT_EQ(fs::read_symlink(hive), "second.reg");
}

// LinkWalk follows as many links as the kernel does and no more: a chain
// of 40 links reaches its file, one of 41 is a loop, for the walk as for
// open().
TEST_F(RegistryTest, LinkWalkFollowsAsManyLinksAsTheKernel) {
  for (const int links : {platform::LinkWalk::kMaxLinks, platform::LinkWalk::kMaxLinks + 1}) {
    SCOPED_TRACE(links);
    const fs::path folder = dir_ / std::to_string(links);
    ASSERT_TRUE(fs::create_directory(folder));
    std::ofstream(folder / "end", std::ios::binary) << "end";
    std::string previous = "end";
    for (int i = 1; i <= links; ++i) {
      const std::string name = "link" + std::to_string(i);
      ASSERT_EQ(symlink(previous.c_str(), (folder / name).c_str()), 0);
      previous = name;
    }
    const fs::path start = folder / previous;
    const int fd = open(start.c_str(), O_RDONLY | O_CLOEXEC);
    const int kernel_error = fd < 0 ? errno : 0;
    if (fd >= 0) close(fd);
    const bool within = links <= 40;
    EXPECT_EQ(kernel_error, within ? 0 : ELOOP);

    const platform::LinkWalk walk = platform::LinkWalk::Follow(start);
    EXPECT_EQ(walk.ok(), within) << walk.reason();
    if (within) {
      EXPECT_EQ(walk.path(), fs::canonical(folder / "end").string());
    } else {
      EXPECT_EQ(walk.reason(), std::strerror(ELOOP));
    }
  }
}

TEST_F(RegistryTest, DamagedHiveIsReadAsFarAsValidAndBackedUpBeforeWriting) {
  const std::string damaged =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Velmar]\n\"good\"=\"kept\"\n"
      "\"bad\"=\"never closed\n\"after\"=dword:00000002\n";
  std::ofstream(dir_ / "HKEY_CURRENT_USER.reg", std::ios::binary) << damaged;

  testing::internal::CaptureStderr();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Velmar", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "good"), std::string("kept\0", 5));
  EXPECT_EQ(Query(key, "after"), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(Query(key, "bad"), "<missing>");
  ASSERT_EQ(RegSetValueExA(key, "new", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 1),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("HKEY_CURRENT_USER.reg: line 5 skipped"), std::string::npos)
      << messages;
  // Reported once, not on every call.
  EXPECT_EQ(messages.find("line 5 skipped"), messages.rfind("line 5 skipped"));

  EXPECT_EQ(testsupport::FileBytes(dir_ / "HKEY_CURRENT_USER.reg.bak"), damaged);
  const std::string rewritten = testsupport::FileBytes(dir_ / "HKEY_CURRENT_USER.reg");
  EXPECT_NE(rewritten.find("\"good\"=\"kept\""), std::string::npos);
  EXPECT_NE(rewritten.find("\"new\"=hex(1):6e"), std::string::npos);
}

// One stray line in a hand-edited hive costs that line: every value after
// it is read, and still there after the next write.
TEST_F(RegistryTest, StrayBracketLineLosesNoValueOnReadingOrWriting) {
  std::string damaged = "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Velmar]\n";
  for (int i = 0; i < 100; ++i) {
    if (i == 10) damaged += "[x\n";
    damaged += "\"v" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
  }
  std::ofstream(dir_ / "HKEY_CURRENT_USER.reg", std::ios::binary) << damaged;

  testing::internal::CaptureStderr();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Velmar", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  auto expect_all_values = [&] {
    for (int i = 0; i < 100; ++i) {
      const std::string name = "v" + std::to_string(i);
      EXPECT_EQ(Query(key, name.c_str()), std::to_string(i) + '\0') << name;
    }
  };
  expect_all_values();
  ASSERT_EQ(RegSetValueExA(key, "new", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 1),
            ERROR_SUCCESS);
  testing::internal::GetCapturedStderr();
  expect_all_values();
  RegCloseKey(key);
  // The rewritten file itself holds them: another program reads it afresh.
  platform::RegistryHive fresh("HKEY_CURRENT_USER");
  EXPECT_EQ(fresh.Parse(testsupport::FileBytes(dir_ / "HKEY_CURRENT_USER.reg"), nullptr), 0);
  ASSERT_NE(fresh.Find("SOFTWARE\\Velmar"), nullptr);
  EXPECT_EQ(fresh.Find("SOFTWARE\\Velmar")->values.size(), 101u);
  EXPECT_EQ(testsupport::FileBytes(dir_ / "HKEY_CURRENT_USER.reg.bak"), damaged);
}

// A hive the user may write but not read (mode 0200) holds values no call
// can see. It is never rewritten: rewriting it as empty lost them (the
// second write moved the first rewrite over the backup).
TEST_F(RegistryTest, HiveThatCannotBeReadIsNeverRewritten) {
  const fs::path file = dir_ / "HKEY_CURRENT_USER.reg";
  const std::string original =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Velmar]\n\"kept\"=\"1\"\n\n";
  std::ofstream(file, std::ios::binary) << original;
  ASSERT_TRUE(GiveToOtherUser(dir_));
  ASSERT_EQ(chmod(file.c_str(), 0200), 0);
  const ChildRun run = RunAsOtherUser(dir_, [&](ChildChecks& check) {
    check.True(!CanOpenForReading(file), "the hive cannot be opened for reading");
    HKEY key = nullptr;
    check.Equal(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Velmar", 0, KEY_READ, &key),
                ERROR_FILE_NOT_FOUND, "open");
    for (const char* name : {"First", "Second"}) {
      check.Equal(RegCreateKeyExA(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_CANTREAD, name);
    }
    check.Equal(RegDeleteTreeA(HKEY_CURRENT_USER, nullptr), ERROR_CANTREAD, "delete tree");
  });
  EXPECT_EQ(run.failed, 0) << run.messages;
  EXPECT_NE(run.messages.find("HKEY_CURRENT_USER.reg: cannot be read: Permission denied"),
            std::string::npos)
      << run.messages;
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(testsupport::FileBytes(file), original);
  EXPECT_FALSE(fs::exists(dir_ / "HKEY_CURRENT_USER.reg.bak"));
}

// A FIFO in a hive's place (or a symlink to one, or a folder) is refused at
// once, where the open used to wait for a writer: reads find the hive
// empty, writes fail, and the thing stays in place.
TEST_F(RegistryTest, HiveThatIsNoRegularFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path& hive)> make;
    fs::file_type type;  // of the hive's path afterwards
    const char* message;  // why it cannot be read
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& hive) { return mkfifo(hive.c_str(), 0600) == 0; },
       fs::file_type::fifo, "a FIFO, not a regular file"},
      {"a symlink to a FIFO",
       [](const fs::path& hive) {
         const fs::path fifo = hive.parent_path() / "fifo";
         return mkfifo(fifo.c_str(), 0600) == 0 && symlink(fifo.c_str(), hive.c_str()) == 0;
       },
       fs::file_type::symlink, "a FIFO, not a regular file"},
      {"a folder", [](const fs::path& hive) { return fs::create_directory(hive); },
       fs::file_type::directory, "a folder, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    const fs::path hive = folder / "HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_TRUE(c.make(hive));
    setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
    testing::internal::CaptureStderr();
    auto calls = std::async(std::launch::async, [] {
      HKEY key = nullptr;
      const LONG read = RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key);
      const LONG write = RegCreateKeyExA(HKEY_CURRENT_USER, "K", 0, nullptr, 0, KEY_ALL_ACCESS,
                                         nullptr, &key, nullptr);
      if (write == ERROR_SUCCESS) RegCloseKey(key);
      return std::make_pair(read, write);
    });
    const bool answered = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A call that waits for a writer gets one, so that a failing run ends.
    while (calls.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const int writer = open(hive.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
    }
    const auto [read, write] = calls.get();
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(answered);
    EXPECT_EQ(read, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(write, ERROR_CANTREAD);
    EXPECT_NE(messages.find(std::string("HKEY_CURRENT_USER.reg: cannot be read: ") + c.message),
              std::string::npos)
        << messages;
    EXPECT_EQ(fs::symlink_status(hive).type(), c.type);
  }
  setenv("POSBRIDGE_REGISTRY_DIR", dir_.c_str(), 1);

  // A symlink to a regular file is a hive like any other.
  const fs::path target = dir_ / "elsewhere.reg";
  std::ofstream(target, std::ios::binary)
      << "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"linked\"\n\n";
  ASSERT_EQ(symlink(target.c_str(), (dir_ / "HKEY_CURRENT_USER.reg").c_str()), 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "v"), std::string("linked\0", 7));
  RegCloseKey(key);
}

// A hive behind a link that cannot be followed (into a folder the user may
// not enter, a loop, through a plain file) or to a file that cannot be read
// whole (it claims more bytes than memory holds; in a folder the user may
// not write, as a file of the system's would be) is
// not a missing hive: it reads as empty, every change fails with
// ERROR_CANTREAD, a key is not opened for writing, and the link and what
// it points at stay as they were. Such a hive used to be taken as missing,
// and the first write replaced the link with a file holding only the new
// key. Run as a user that is not root, for whom a closed folder is closed.
TEST_F(RegistryTest, HiveBehindALinkThatCannotBeFollowedIsNeverReplaced) {
  const std::string original = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"kept\"=\"1\"\n\n";
  struct Case {
    const char* what;
    const char* link;     // the hive's link, relative to its folder
    const char* message;  // why it cannot be read
  };
  const Case cases[] = {
      {"a link into a folder that may not be entered", "closed/hive.reg",
       "cannot be read: Permission denied"},
      {"a loop of links", "loop.reg", "cannot be read: Too many levels of symbolic links"},
      {"a link through a plain file", "plain/hive.reg", "cannot be read: Not a directory"},
      {"a link through a plain file and back", "plain/../plain",
       "cannot be read: Not a directory"},
      {"a link to a file too large to be read", "sealed/huge.reg",
       "cannot be read: Not enough memory"},
  };
  constexpr uintmax_t kHugeSize = uintmax_t{1} << 40;  // 1 TB, sparse
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    const fs::path hive = folder / "HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(fs::create_directories(folder / "closed"));
    std::ofstream(folder / "closed" / "hive.reg", std::ios::binary) << original;
    std::ofstream(folder / "plain", std::ios::binary) << original;
    ASSERT_TRUE(fs::create_directories(folder / "sealed"));
    std::ofstream(folder / "sealed" / "huge.reg", std::ios::binary) << original;
    fs::resize_file(folder / "sealed" / "huge.reg", kHugeSize);
    ASSERT_EQ(symlink("HKEY_CURRENT_USER.reg", (folder / "loop.reg").c_str()), 0);
    ASSERT_EQ(symlink(c.link, hive.c_str()), 0);
    ASSERT_TRUE(GiveToOtherUser(dir_));
    ASSERT_EQ(chmod((folder / "closed").c_str(), 0), 0);
    ASSERT_EQ(chmod((folder / "sealed").c_str(), 0555), 0);
    const ChildRun run = RunAsOtherUser(folder, [](ChildChecks& check) {
      HKEY key = nullptr;
      check.Equal(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND, "open");
      check.Equal(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_ALL_ACCESS, &key),
                  ERROR_ACCESS_DENIED, "open the root for writing");
      check.Equal(RegCreateKeyExA(HKEY_CURRENT_USER, "New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_CANTREAD, "create");
      check.Equal(RegDeleteTreeA(HKEY_CURRENT_USER, nullptr), ERROR_CANTREAD, "delete tree");
    });
    EXPECT_EQ(run.failed, 0) << run.messages;
    EXPECT_NE(run.messages.find(std::string("HKEY_CURRENT_USER.reg: ") + c.message),
              std::string::npos)
        << run.messages;
    ASSERT_EQ(chmod((folder / "closed").c_str(), 0700), 0);
    ASSERT_EQ(fs::symlink_status(hive).type(), fs::file_type::symlink);
    EXPECT_EQ(fs::read_symlink(hive), c.link);
    EXPECT_EQ(testsupport::FileBytes(folder / "closed" / "hive.reg"), original);
    EXPECT_EQ(testsupport::FileBytes(folder / "plain"), original);
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "closed",
                                               "closed/hive.reg", "loop.reg", "plain",
                                               "sealed", "sealed/huge.reg"}));
    EXPECT_EQ(fs::file_size(folder / "sealed" / "huge.reg"), kHugeSize);
  }
}

// A write to a hive behind links goes where the links end: the file there
// gets the new content (its mode kept), its temporary file, lock and backup
// sit beside it, folders missing there are made, and the links stay links.
// Writes used to replace the first link with a file and leave the target
// stale; a link to a folder not made yet, or links whose texts joined
// were longer than a path may be, could not be written (ERROR_CANTWRITE)
// though the hive said it could. The links' folder is never written: a
// write goes through even where it may not be written. Run as a user that
// is not root, for whom such a folder is closed.
TEST_F(RegistryTest, WriteThroughLinksUpdatesTheFileWhereTheyEnd) {
  const std::string good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"old\"=\"1\"\n\n";
  const std::string damaged = good + "[HKEY_CURRENT_USER\\K]\n\"bad\"=\"unclosed\n";
  // Texts that say "here" over and over: 2,400 characters a link.
  constexpr int kLongPadding = 1200;
  struct Case {
    const char* what;
    const char* content;  // of the target before; null: no target yet
    const char* target;   // the file the links end at, relative to "store"
    bool absolute;        // the hive's link names the target by its full path
    bool chained;         // through a second link in another folder
    int padding;          // "./" put this many times before each link's text
    bool links_read_only;  // the links' folder may not be written
  };
  const Case cases[] = {
      {"a relative link", good.c_str(), "hive.reg", false, false, 0, false},
      {"an absolute link", good.c_str(), "hive.reg", true, false, 0, false},
      {"a chain of two links", good.c_str(), "hive.reg", false, true, 0, false},
      {"a chain of links with long texts", good.c_str(), "hive.reg", false, true, kLongPadding,
       false},
      {"a link in a folder that may not be written", good.c_str(), "hive.reg", false, false, 0,
       true},
      {"a link to a file not made yet", nullptr, "hive.reg", false, false, 0, false},
      {"a link into folders not made yet", nullptr, "new/deeper/hive.reg", false, false, 0,
       false},
      {"a link to a damaged file", damaged.c_str(), "hive.reg", false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path links = dir_ / c.what / "links";
    const fs::path store = dir_ / c.what / "store";
    const fs::path middle = dir_ / c.what / "middle";
    ASSERT_TRUE(fs::create_directories(links));
    ASSERT_TRUE(fs::create_directories(store));
    ASSERT_TRUE(fs::create_directories(middle));
    const fs::path target = store / c.target;
    if (c.content != nullptr) {
      std::ofstream(target, std::ios::binary) << c.content;
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    }
    std::string pad;
    for (int i = 0; i < c.padding; ++i) pad += "./";
    const std::string to_target =
        c.absolute ? target.string() : pad + "../store/" + c.target;
    std::string first = to_target;
    if (c.chained) {
      ASSERT_EQ(symlink(to_target.c_str(), (middle / "hive.reg").c_str()), 0);
      first = pad + "../middle/hive.reg";
    }
    const fs::path hive = links / "HKEY_CURRENT_USER.reg";
    ASSERT_EQ(symlink(first.c_str(), hive.c_str()), 0);
    ASSERT_TRUE(GiveToOtherUser(dir_));
    if (c.links_read_only) {
      ASSERT_EQ(chmod(links.c_str(), 0555), 0);
    }
    const bool had_content = c.content != nullptr;
    const ChildRun run = RunAsOtherUser(links, [&](ChildChecks& check) {
      HKEY key = nullptr;
      check.Equal(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS,
                  "open the root for writing");
      check.Equal(RegCreateKeyExA(HKEY_CURRENT_USER, "K", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS, "create");
      check.Equal(RegSetValueExA(key, "new", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 1),
                  ERROR_SUCCESS, "set");
      if (had_content) check.True(Query(key, "old") == std::string("1\0", 2), "old value");
      RegCloseKey(key);
    });
    EXPECT_EQ(run.failed, 0) << run.messages;
    ASSERT_EQ(chmod(links.c_str(), 0700), 0);
    ASSERT_EQ(fs::symlink_status(hive).type(), fs::file_type::symlink);
    EXPECT_EQ(fs::read_symlink(hive), first);
    if (c.chained) {
      EXPECT_EQ(fs::symlink_status(middle / "hive.reg").type(), fs::file_type::symlink);
    }
    ASSERT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
    platform::RegistryHive fresh("HKEY_CURRENT_USER");
    fresh.Parse(testsupport::FileBytes(target), nullptr);
    ASSERT_NE(fresh.Find("K"), nullptr);
    EXPECT_EQ(fresh.Find("K")->values.count("new"), 1u);
    EXPECT_EQ(fresh.Find("K")->values.count("old"), had_content ? 1u : 0u);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, had_content ? 0640u : 0600u);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
      beside.push_back(entry.path().filename().string());
    }
    std::sort(beside.begin(), beside.end());
    std::vector<std::string> expected = {"hive.reg", "hive.reg.lock"};
    if (c.content == damaged.c_str()) {
      expected.insert(expected.begin() + 1, "hive.reg.bak");
      EXPECT_EQ(testsupport::FileBytes(target.parent_path() / "hive.reg.bak"), damaged);
    }
    EXPECT_EQ(beside, expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(links), fs::directory_iterator()), 1);
  }
}

// Every name under `root`, relative to it, sorted, with each regular file's
// bytes: what a test compares to see that nothing was made or changed.
std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string line = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      line += ": " + testsupport::FileBytes(entry.path());
    }
    tree.push_back(line);
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

// A hive this user may not write refuses each write with ERROR_ACCESS_DENIED
// and so does opening a key for writing (what the hive says of itself
// agrees with what a write finds): the file where the hive's links end may
// not be written, or its folder, or the nearest folder that exists when
// the file or its folders are not there yet. Nothing is made or changed.
// Run as a user that is not root.
TEST_F(RegistryTest, HiveTheUserMayNotWriteRefusesWrites) {
  const std::string original = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n\n";
  struct Case {
    const char* what;
    const char* hives;   // the registry folder, under the case's folder
    const char* link;    // the text of the hive's link, or null: no link
    const char* file;    // a file holding `original`, or null
    mode_t file_mode;
    const char* closed;  // a folder made read-only, or null
  };
  const Case cases[] = {
      {"a file the user may not write", "hives", nullptr, "hives/HKEY_CURRENT_USER.reg", 0444,
       nullptr},
      {"a file in a folder the user may not write", "hives", nullptr,
       "hives/HKEY_CURRENT_USER.reg", 0644, "hives"},
      {"no file, in a folder the user may not write", "hives", nullptr, nullptr, 0, "hives"},
      {"no folder, under one the user may not write", "hives/new/deeper", nullptr, nullptr, 0,
       "hives"},
      {"a link to a file the user may not write", "hives", "../store/hive.reg",
       "store/hive.reg", 0444, nullptr},
      {"a link to a file in a folder the user may not write", "hives", "../store/hive.reg",
       "store/hive.reg", 0644, "store"},
      {"a link into folders not made yet under one the user may not write", "hives",
       "../store/new/hive.reg", nullptr, 0, "store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    ASSERT_TRUE(fs::create_directories(folder / "hives"));
    ASSERT_TRUE(fs::create_directories(folder / "store"));
    if (c.link != nullptr) {
      ASSERT_EQ(symlink(c.link, (folder / c.hives / "HKEY_CURRENT_USER.reg").c_str()), 0);
    }
    if (c.file != nullptr) std::ofstream(folder / c.file, std::ios::binary) << original;
    ASSERT_TRUE(GiveToOtherUser(dir_));
    if (c.file != nullptr) {
      ASSERT_EQ(chmod((folder / c.file).c_str(), c.file_mode), 0);
    }
    if (c.closed != nullptr) {
      ASSERT_EQ(chmod((folder / c.closed).c_str(), 0555), 0);
    }
    const std::vector<std::string> before = TreeOf(folder);

    const ChildRun run = RunAsOtherUser(folder / c.hives, [](ChildChecks& check) {
      HKEY key = nullptr;
      check.Equal(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_ALL_ACCESS, &key),
                  ERROR_ACCESS_DENIED, "open the root for writing");
      check.Equal(RegCreateKeyExA(HKEY_CURRENT_USER, "New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_ACCESS_DENIED, "create");
      check.Equal(RegDeleteTreeA(HKEY_CURRENT_USER, nullptr), ERROR_ACCESS_DENIED,
                  "delete tree");
    });
    EXPECT_EQ(run.failed, 0) << run.messages;
    EXPECT_EQ(TreeOf(folder), before);
    if (c.closed != nullptr) {
      ASSERT_EQ(chmod((folder / c.closed).c_str(), 0755), 0);
    }
  }
}

// A link another user made in a folder others may write is not followed,
// wherever it stands (the hive's own link, one further on, a link for a
// folder on the way, a link named after a folder that is not there and
// "..", which the walk passes through as a write would), sticky bit or
// not: the hive reads as one that cannot be read, each write fails with
// ERROR_CANTREAD, the link stays and the file it names is unchanged, its
// earlier backup too. The user's own
// links, those of the folder's owner, and links in folders no one else may
// write are followed as before. A planted link used to have the user's
// next write replace the file it named with the hive's text.
TEST_F(RegistryTest, LinkAnotherUserPlantedIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's links takes root";
  const std::string notes = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"mine\"\n\n";
  const std::string earlier_backup = "an earlier backup\n";
  enum Where { kHiveLink, kFurtherLink, kFolderLink, kAfterMissingFolder };
  struct Case {
    const char* what;
    mode_t mode;  // of "shared", the folder that holds the link in question
    uid_t folder_owner;
    uid_t link_owner;
    Where where;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a folder others may write", 0777, kUser, kPlanter, kHiveLink,
       false},
      {"another user's link in a folder its group may write", 0775, kUser, kPlanter, kHiveLink,
       false},
      {"another user's link in a sticky folder", 01777, kUser, kPlanter, kHiveLink, false},
      {"another user's link further on", 0777, kUser, kPlanter, kFurtherLink, false},
      {"another user's link for a folder on the way", 0777, kUser, kPlanter, kFolderLink,
       false},
      {"another user's link after a missing folder and ..", 0777, kUser, kPlanter,
       kAfterMissingFolder, false},
      {"the user's own link in another's folder others may write", 0777, kFolderOwner, kUser,
       kHiveLink, true},
      {"the folder owner's link", 0777, kFolderOwner, kFolderOwner, kHiveLink, true},
      {"another user's link in a folder no one else may write", 0755, kUser, kPlanter,
       kHiveLink, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    for (const char* name : {"own", "shared", "hives"}) {
      ASSERT_TRUE(fs::create_directories(folder / name));
    }
    const fs::path file = folder / "own" / "notes.reg";
    std::ofstream(file, std::ios::binary) << notes;
    std::ofstream(folder / "own" / "notes.reg.bak", std::ios::binary) << earlier_backup;
    // The link in question, in "shared", and the registry folder.
    fs::path planted;
    fs::path hives = folder / "hives";
    switch (c.where) {
      case kHiveLink:
        hives = folder / "shared";
        planted = hives / "HKEY_CURRENT_USER.reg";
        ASSERT_EQ(symlink("../own/notes.reg", planted.c_str()), 0);
        break;
      case kFurtherLink:
        planted = folder / "shared" / "next.reg";
        ASSERT_EQ(symlink("../own/notes.reg", planted.c_str()), 0);
        ASSERT_EQ(symlink("../shared/next.reg", (hives / "HKEY_CURRENT_USER.reg").c_str()), 0);
        break;
      case kFolderLink:
        planted = folder / "shared" / "dir";
        ASSERT_EQ(symlink("../own", planted.c_str()), 0);
        ASSERT_EQ(symlink("../shared/dir/notes.reg", (hives / "HKEY_CURRENT_USER.reg").c_str()),
                  0);
        break;
      case kAfterMissingFolder:
        hives = folder / "shared" / "missing" / "..";
        planted = folder / "shared" / "HKEY_CURRENT_USER.reg";
        ASSERT_EQ(symlink("../own/notes.reg", planted.c_str()), 0);
        break;
    }
    ASSERT_TRUE(GiveToOtherUser(dir_));
    ASSERT_EQ(chown((folder / "shared").c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(chmod((folder / "shared").c_str(), c.mode), 0);
    ASSERT_EQ(lchown(planted.c_str(), c.link_owner, c.link_owner), 0);
    const std::string link_text = fs::read_symlink(planted).string();

    const bool followed = c.followed;
    const ChildRun run = RunAsOtherUser(hives, [&](ChildChecks& check) {
      HKEY key = nullptr;
      check.Equal(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key),
                  followed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND, "open");
      if (followed) RegCloseKey(key);
      check.Equal(RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_ALL_ACCESS, &key),
                  followed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED, "open the root for writing");
      if (followed) RegCloseKey(key);
      const LONG created = RegCreateKeyExA(HKEY_CURRENT_USER, "K", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
      check.Equal(created, followed ? ERROR_SUCCESS : ERROR_CANTREAD, "create");
      if (created != ERROR_SUCCESS) return;
      check.Equal(RegSetValueExA(key, "new", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 1),
                  ERROR_SUCCESS, "set");
      RegCloseKey(key);
    });
    EXPECT_EQ(run.failed, 0) << run.messages;
    struct stat st {};
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(st.st_uid, c.link_owner);
    EXPECT_EQ(fs::read_symlink(planted), link_text);
    EXPECT_EQ(testsupport::FileBytes(folder / "own" / "notes.reg.bak"), earlier_backup);
    if (c.followed) {
      EXPECT_NE(testsupport::FileBytes(file).find("\"new\"=hex(1):6e"), std::string::npos) << testsupport::FileBytes(file);
      continue;
    }
    EXPECT_EQ(testsupport::FileBytes(file), notes);
    std::vector<std::string> own;
    for (const auto& entry : fs::directory_iterator(folder / "own")) {
      own.push_back(entry.path().filename().string());
    }
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, (std::vector<std::string>{"notes.reg", "notes.reg.bak"}));
    EXPECT_NE(run.messages.find("HKEY_CURRENT_USER.reg: cannot be read: " + planted.string() +
                                " is a symbolic link of another user (4242) in a folder "
                                "others may write"),
              std::string::npos)
        << run.messages;
  }
}

// Writers killed in the middle of a write leave their temporary file; the
// hive stays the old or the new one, and the next write removes the litter.
TEST_F(RegistryTest, NextWriteRemovesTheTemporaryFilesOfKilledWriters) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "K");
  const std::string big(1 << 20, 'b');  // makes each write last a while
  ASSERT_EQ(RegSetValueExA(key, "big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                           static_cast<DWORD>(big.size())),
            ERROR_SUCCESS);
  int kills = 0;
  while (StrayFiles(dir_).empty() && kills < 100) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (DWORD i = 0;; ++i) {
        RegSetValueExA(key, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i);
      }
    }
    // Killed as soon as it is seen writing its temporary file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (StrayFiles(dir_).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    ++kills;
  }
  ASSERT_FALSE(StrayFiles(dir_).empty()) << "no temporary file left by " << kills << " kills";

  platform::RegistryHive hive("HKEY_CURRENT_USER");
  EXPECT_EQ(hive.Parse(testsupport::FileBytes(dir_ / "HKEY_CURRENT_USER.reg"), nullptr), 0);
  ASSERT_NE(hive.Find("K"), nullptr);
  EXPECT_EQ(hive.Find("K")->values.at("big").data, big);
  ASSERT_EQ(RegSetValueExA(key, "after", 0, REG_SZ, reinterpret_cast<const BYTE*>("a"), 1),
            ERROR_SUCCESS);
  EXPECT_EQ(StrayFiles(dir_), std::vector<std::string>{});
  RegCloseKey(key);
}

// A temporary file whose writer still holds it stays, and so does a file
// of the user's own that only looks alike; one no writer holds goes. (The
// test's own descriptor stands for a writer in another process: flock
// tells descriptors apart, not processes.)
TEST_F(RegistryTest, NextWriteKeepsWhatALiveWriterHolds) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "K");
  const fs::path live = dir_ / "HKEY_CURRENT_USER.reg.tmp-Live01";
  const fs::path dead = dir_ / "HKEY_CURRENT_USER.reg.tmp-Dead01";
  const fs::path own = dir_ / "HKEY_CURRENT_USER.reg.backup";
  for (const fs::path& file : {live, dead, own}) std::ofstream(file) << "partial";
  const int writer = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);

  ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_SUCCESS);
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(own));
  close(writer);
  RegCloseKey(key);
}

// How long a change may wait for a lock another program holds, with room
// for a loaded machine: the lock's own bound is 5 s.
constexpr std::chrono::seconds kGivesUpWithin{10};

// A lock another program holds and never lets go fails each write after a
// bounded wait (within 10 s) with ERROR_CANTWRITE, said on standard error,
// and the hive keeps its bytes; once the lock is free the write goes
// through. Writers used to wait for the lock for ever.
TEST_F(RegistryTest, LockAnotherProgramHoldsFailsTheWriteAndNotForEver) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "K");
  ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 1),
            ERROR_SUCCESS);
  const fs::path& hive = user_hive_;
  const std::string before = testsupport::FileBytes(hive);

  testsupport::LockHolder holder(user_lock_);
  ASSERT_TRUE(holder.held()) << holder.error();
  testing::internal::CaptureStderr();
  auto write = std::async(std::launch::async, [key] {
    return RegSetValueExA(key, "b", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 1);
  });
  const bool answered = write.wait_for(kGivesUpWithin) == std::future_status::ready;
  EXPECT_EQ(holder.Release(), 0);  // lets a write still waiting go
  const LONG result = write.get();
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answered) << "the write still waited for the lock after 10 s";
  EXPECT_EQ(result, ERROR_CANTWRITE);
  EXPECT_NE(messages.find("registry: " + hive.string() + ": cannot be written: " +
                          user_lock_.string() + " is held by another program (waited 5 s)"),
            std::string::npos)
      << messages;
  EXPECT_EQ(testsupport::FileBytes(hive), before);

  EXPECT_EQ(RegSetValueExA(key, "b", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 1),
            ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "b"), "2");
  RegCloseKey(key);
}

// One operation (a settings save, a registration) waits for a lock another
// program holds 5 s in all, however many changes it makes: the first
// change of that hive waits and fails, the others fail at once, the reason
// is said once on standard error and kept as the operation's, and the hive
// keeps its bytes. A hive whose lock is free is still written in the same
// operation (a key that falls back to another hive). After the operation,
// writes wait on their own again. Each change used to wait 5 s of its own:
// thirteen values, as a window's settings, 65 s.
TEST_F(RegistryTest, OperationWaitsForAHeldLockOnceForAllItsChanges) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "K");
  HKEY machine = CreateKey(HKEY_LOCAL_MACHINE, "K");
  ASSERT_EQ(RegSetValueExA(key, "a", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 1),
            ERROR_SUCCESS);
  const fs::path& hive = user_hive_;
  const std::string before = testsupport::FileBytes(hive);
  constexpr int kValues = 13;

  testsupport::LockHolder holder(user_lock_);
  ASSERT_TRUE(holder.held()) << holder.error();
  struct Outcome {
    std::vector<LONG> user;
    LONG machine;
    std::string reason;
  };
  testing::internal::CaptureStderr();
  auto run = std::async(std::launch::async, [&] {
    platform::RegistryOperation operation;
    Outcome outcome;
    for (int i = 0; i < kValues; ++i) {
      const std::string name = "v" + std::to_string(i);
      outcome.user.push_back(
          RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1));
    }
    outcome.machine =
        RegSetValueExA(machine, "m", 0, REG_SZ, reinterpret_cast<const BYTE*>("y"), 1);
    outcome.reason = operation.reason();
    return outcome;
  });
  const bool answered = run.wait_for(kGivesUpWithin) == std::future_status::ready;
  EXPECT_EQ(holder.Release(), 0);  // lets writes still waiting go
  const Outcome outcome = run.get();
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answered) << "the operation still waited for the lock after 10 s";
  EXPECT_EQ(outcome.user, std::vector<LONG>(kValues, ERROR_CANTWRITE));
  EXPECT_EQ(outcome.machine, ERROR_SUCCESS);
  const std::string reason = hive.string() + ": cannot be written: " + user_lock_.string() +
                             " is held by another program (waited 5 s)";
  EXPECT_EQ(outcome.reason, reason);
  EXPECT_EQ(messages, "registry: " + reason + "\n");
  EXPECT_EQ(testsupport::FileBytes(hive), before);
  EXPECT_EQ(Query(machine, "m"), "y");

  // Another operation, and a change outside one, start afresh.
  {
    platform::RegistryOperation next;
    EXPECT_EQ(RegSetValueExA(key, "b", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 1),
              ERROR_SUCCESS);
    EXPECT_EQ(next.reason(), "");
  }
  EXPECT_EQ(RegSetValueExA(key, "c", 0, REG_SZ, reinterpret_cast<const BYTE*>("3"), 1),
            ERROR_SUCCESS);
  RegCloseKey(machine);
  RegCloseKey(key);
}

// Only those who may write a hive may hold its lock. flock takes a
// descriptor opened only for reading, and lock files were made 0644: any
// user who could reach one could hold it, and every write of that hive
// then failed after 5 s, root's to the machine hive as another user's to
// their own. A lock file now gives read and write to those who may write
// the hive and nothing to others (0600 beside these hives, its writer's),
// and a 0644 one of an earlier version gets that at its writer's next
// write. Another user can neither open it nor hold it, and the writer is
// not stopped; readers, who take no lock, still read.
TEST_F(RegistryTest, OnlyThoseWhoMayWriteAHiveMayHoldItsLock) {
  if (geteuid() != 0) GTEST_SKIP() << "changing users takes root";
  struct Case {
    const char* what;
    HKEY root;
    const char* hive;
    uid_t writer;
    mode_t earlier;  // the lock file's mode as an earlier version left it, or 0
    bool readable;   // whether others may read the hive
  };
  const Case cases[] = {
      {"the machine hive, written by root", HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT.reg", 0, 0,
       true},
      {"the machine hive, its lock file an earlier version's", HKEY_CLASSES_ROOT,
       "HKEY_CLASSES_ROOT.reg", 0, 0644, true},
      {"another user's own hive", HKEY_CURRENT_USER, "HKEY_CURRENT_USER.reg", kHiveOwner, 0,
       false},
      {"another user's own hive, its lock file an earlier version's", HKEY_CURRENT_USER,
       "HKEY_CURRENT_USER.reg", kHiveOwner, 0644, false},
  };
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);  // others may pass, as through a home folder
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_EQ(chown(folder.c_str(), c.writer, c.writer), 0);
    const fs::path lock = folder / (std::string(c.hive) + ".lock");
    // The writer sets the value "v" of the key "K" in its hive.
    const auto write = [&](const char* text) {
      const auto body = [&](ChildChecks& check) {
        HKEY key = nullptr;
        check.Equal(RegCreateKeyExA(c.root, "K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                    nullptr),
                    ERROR_SUCCESS, std::string("create, then set ") + text);
        check.Equal(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                   static_cast<DWORD>(std::strlen(text))),
                    ERROR_SUCCESS, std::string("set ") + text);
        RegCloseKey(key);
      };
      if (c.writer != 0) return RunAsOtherUser(folder, body, c.writer);
      setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
      testing::internal::CaptureStderr();
      ChildChecks checks;
      body(checks);
      const ChildRun run{checks.failed(), testing::internal::GetCapturedStderr()};
      setenv("POSBRIDGE_REGISTRY_DIR", dir_.c_str(), 1);
      return run;
    };

    ChildRun run = write("1");
    ASSERT_EQ(run.failed, 0) << run.messages;
    if (c.earlier != 0) {
      ASSERT_EQ(chmod(lock.c_str(), c.earlier), 0);
    }
    run = write("2");
    ASSERT_EQ(run.failed, 0) << run.messages;
    struct stat st {};
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, c.writer);

    testsupport::LockHolder holder(lock, kUser);
    EXPECT_FALSE(holder.held());
    EXPECT_EQ(holder.error(), "Permission denied");
    if (c.readable) {
      const HKEY root = c.root;
      run = RunAsOtherUser(folder, [root](ChildChecks& check) {
        HKEY key = nullptr;
        check.Equal(RegOpenKeyExA(root, "K", 0, KEY_READ, &key), ERROR_SUCCESS, "open");
        char data[8] = {};
        DWORD size = sizeof data;
        check.Equal(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                                     &size),
                    ERROR_SUCCESS, "read");
        check.True(std::string(data, size) == "2", "the value read is what was written");
        RegCloseKey(key);
      });
      EXPECT_EQ(run.failed, 0) << run.messages;
    }
    run = write("3");
    EXPECT_EQ(run.failed, 0) << run.messages;
    EXPECT_EQ(holder.Release(), 0);
  }
}

// The hive's lock file is never opened through a link, whoever made it,
// and a lock file another user may have planted (by the rule for planted
// links) is refused: the write fails with ERROR_CANTWRITE, said on
// standard error, the hive keeps its bytes and nothing is made where a
// link points. Lock files of the user, of the folder's owner, or in a
// folder no one else may write are taken as before. A planted link used to
// make a file wherever it pointed, in the user's own private folder too.
TEST_F(RegistryTest, LockFileAnotherUserMayHavePlantedIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's files takes root";
  const std::string original = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"v\"=\"1\"\n\n";
  struct Case {
    const char* what;
    const char* link;  // the lock is a link with this text, or null: a file
    uid_t lock_owner;
    uid_t folder_owner;
    mode_t folder_mode;  // of "shared", the registry folder
    const char* refusal;  // what the message says after the lock's path, or null: taken
  };
  const Case cases[] = {
      {"another user's link to a file not made yet", "../own/made", kPlanter, kUser, 0777,
       " is a symbolic link"},
      {"the user's own link", "../own/made", kUser, kUser, 0700, " is a symbolic link"},
      {"another user's file in a folder others may write", nullptr, kPlanter, kUser, 0777,
       " belongs to another user (4242) in a folder others may write"},
      {"another user's file in a folder its group may write", nullptr, kPlanter, kUser, 0770,
       " belongs to another user (4242) in a folder others may write"},
      {"the folder owner's file", nullptr, kFolderOwner, kFolderOwner, 0777, nullptr},
      {"another user's file in a folder no one else may write", nullptr, kPlanter, kUser, 0755,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    const fs::path shared = folder / "shared";
    const fs::path own = folder / "own";
    ASSERT_TRUE(fs::create_directories(shared));
    ASSERT_TRUE(fs::create_directories(own));
    const fs::path hive = shared / "HKEY_CURRENT_USER.reg";
    const fs::path lock = shared / "HKEY_CURRENT_USER.reg.lock";
    std::ofstream(hive, std::ios::binary) << original;
    std::ofstream(own / "notes", std::ios::binary) << "notes";
    if (c.link != nullptr) {
      ASSERT_EQ(symlink(c.link, lock.c_str()), 0);
    } else {
      std::ofstream(lock, std::ios::binary) << "";
      ASSERT_EQ(chmod(lock.c_str(), 0666), 0);
    }
    ASSERT_TRUE(GiveToOtherUser(dir_));
    ASSERT_EQ(chmod(own.c_str(), 0700), 0);
    ASSERT_EQ(lchown(lock.c_str(), c.lock_owner, c.lock_owner), 0);
    ASSERT_EQ(chown(shared.c_str(), c.folder_owner, kUser), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
    const std::vector<std::string> own_before = TreeOf(own);

    const bool taken = c.refusal == nullptr;
    const ChildRun run = RunAsOtherUser(shared, [&](ChildChecks& check) {
      HKEY key = nullptr;
      const LONG created = RegCreateKeyExA(HKEY_CURRENT_USER, "New", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
      check.Equal(created, taken ? ERROR_SUCCESS : ERROR_CANTWRITE, "create");
      if (created == ERROR_SUCCESS) RegCloseKey(key);
    });
    EXPECT_EQ(run.failed, 0) << run.messages;
    EXPECT_EQ(TreeOf(own), own_before);
    struct stat st {};
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.link != nullptr);
    EXPECT_EQ(st.st_uid, c.lock_owner);
    if (taken) {
      EXPECT_NE(testsupport::FileBytes(hive).find("[HKEY_CURRENT_USER\\New]"), std::string::npos)
          << testsupport::FileBytes(hive);
      continue;
    }
    EXPECT_EQ(testsupport::FileBytes(hive), original);
    EXPECT_NE(run.messages.find("registry: " + hive.string() + ": cannot be written: " +
                                lock.string() + c.refusal),
              std::string::npos)
        << run.messages;
  }
}

TEST_F(RegistryTest, BadHandlesAndNamesAreRefused) {
  HKEY bogus = reinterpret_cast<HKEY>(std::uintptr_t{0x1234});
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "a\nb", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_INVALID_PARAMETER);
  key = CreateKey(HKEY_CURRENT_USER, "K");
  EXPECT_EQ(RegSetValueExA(key, "a\r\nb", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST(RegistryDefaults, UserHiveLivesUnderXdgConfigHome) {
  testsupport::TempRegistryDir temp;
  unsetenv("POSBRIDGE_REGISTRY_DIR");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home != nullptr ? old_home : "";
  setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
  // Where a hive that did not heed the variable would go: the test's too.
  setenv("HOME", (temp.path() / "home").c_str(), 1);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(fs::exists(temp.path() / "posbridge" / "HKEY_CURRENT_USER.reg"));
  EXPECT_FALSE(fs::exists(temp.path() / "home"));
  if (old != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  if (old_home != nullptr) {
    setenv("HOME", saved_home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

// The hive's rewrite keeps what the file carried besides its text: its
// ACL (the group entry that may only read, under a mask that says rw),
// its extended attributes and its mode.
TEST(RegistryHiveAttributes, ARewriteKeepsTheHiveFilesAclAndExtendedAttributes) {
  testsupport::TempRegistryDir temp;
  const fs::path hive = temp.path() / "HKEY_CURRENT_USER.reg";
  const auto set = [](const char* value) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 1),
              ERROR_SUCCESS);
    RegCloseKey(key);
  };
  set("1");
  // user::rw- user:1002:rw- group::r-- mask::rw- other::---, as the kernel
  // stores it: a version, then tag, permissions and id of each entry.
  const auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
    std::string bytes;
    for (const uint32_t v : {uint32_t{tag} | uint32_t{perm} << 16, id}) {
      for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
    }
    return bytes;
  };
  const std::string acl = std::string("\x02\0\0\0", 4) + entry(1, 6, ~0u) + entry(2, 6, 1002) +
                          entry(4, 4, ~0u) + entry(0x10, 6, ~0u) + entry(0x20, 0, ~0u);
  if (setxattr(hive.c_str(), "user.note", "kept", 4, 0) != 0 ||
      setxattr(hive.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no extended attributes or ACL here: " << std::generic_category().message(errno);
  }
  struct stat before {};
  ASSERT_EQ(stat(hive.c_str(), &before), 0);
  set("2");
  struct stat after {};
  ASSERT_EQ(stat(hive.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // rewritten, not written over
  EXPECT_EQ(after.st_mode, before.st_mode);
  char value[256];
  ssize_t size = getxattr(hive.c_str(), "user.note", value, sizeof value);
  EXPECT_EQ(std::string(value, size > 0 ? static_cast<size_t>(size) : 0), "kept");
  size = getxattr(hive.c_str(), "system.posix_acl_access", value, sizeof value);
  EXPECT_EQ(std::string(value, size > 0 ? static_cast<size_t>(size) : 0), acl);
}

}  // namespace
