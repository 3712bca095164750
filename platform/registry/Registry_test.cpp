#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/registry/RegistryHive.h"
#include "testsupport/TempRegistryDir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kKey[] = "SOFTWARE\\Velmar\\POS\\RULEBENCH";

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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

// Makes file permissions hold for the calling thread even when it runs as
// root: drops the capabilities that override them from the thread's
// effective set. They stay permitted and come back when the object goes.
class PermissionsHold {
 public:
  PermissionsHold() {
    ok_ = syscall(SYS_capget, &header_, saved_) == 0;
    if (!ok_) return;
    __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
    dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ok_ = syscall(SYS_capset, &header_, dropped) == 0;
  }
  ~PermissionsHold() {
    if (ok_) syscall(SYS_capset, &header_, saved_);
  }
  PermissionsHold(const PermissionsHold&) = delete;
  PermissionsHold& operator=(const PermissionsHold&) = delete;

  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
};

bool CanOpenForReading(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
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
  const std::string text = FileText(dir_ / "HKEY_CURRENT_USER.reg");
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
  EXPECT_NE(FileText(dir_ / "HKEY_CLASSES_ROOT.reg").find("@=\"{id}\""), std::string::npos);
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
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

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
  std::string text = FileText(hive);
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

  EXPECT_EQ(FileText(dir_ / "HKEY_CURRENT_USER.reg.bak"), damaged);
  const std::string rewritten = FileText(dir_ / "HKEY_CURRENT_USER.reg");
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
  EXPECT_EQ(fresh.Parse(FileText(dir_ / "HKEY_CURRENT_USER.reg"), nullptr), 0);
  ASSERT_NE(fresh.Find("SOFTWARE\\Velmar"), nullptr);
  EXPECT_EQ(fresh.Find("SOFTWARE\\Velmar")->values.size(), 101u);
  EXPECT_EQ(FileText(dir_ / "HKEY_CURRENT_USER.reg.bak"), damaged);
}

// A hive the user may write but not read (mode 0200) holds values no call
// can see. It is never rewritten: rewriting it as empty lost them (the
// second write moved the first rewrite over the backup).
TEST_F(RegistryTest, HiveThatCannotBeReadIsNeverRewritten) {
  const fs::path file = dir_ / "HKEY_CURRENT_USER.reg";
  const std::string original =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Velmar]\n\"kept\"=\"1\"\n\n";
  std::ofstream(file, std::ios::binary) << original;
  ASSERT_EQ(chmod(file.c_str(), 0200), 0);
  {
    PermissionsHold hold;  // so that mode 0200 means the same to root
    ASSERT_TRUE(hold.ok());
    ASSERT_FALSE(CanOpenForReading(file));
    testing::internal::CaptureStderr();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Velmar", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    for (const char* name : {"First", "Second"}) {
      EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
                ERROR_CANTREAD)
          << name;
    }
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, nullptr), ERROR_CANTREAD);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("HKEY_CURRENT_USER.reg: cannot be read"), std::string::npos)
        << messages;
  }
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(FileText(file), original);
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
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& hive) { return mkfifo(hive.c_str(), 0600) == 0; },
       fs::file_type::fifo},
      {"a symlink to a FIFO",
       [](const fs::path& hive) {
         const fs::path fifo = hive.parent_path() / "fifo";
         return mkfifo(fifo.c_str(), 0600) == 0 && symlink(fifo.c_str(), hive.c_str()) == 0;
       },
       fs::file_type::symlink},
      {"a folder", [](const fs::path& hive) { return fs::create_directory(hive); },
       fs::file_type::directory},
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
    EXPECT_NE(messages.find("HKEY_CURRENT_USER.reg: cannot be read: not a regular file"),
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
// not enter, a loop, through a plain file) is not a missing hive: it reads
// as empty, every change fails with ERROR_CANTREAD, and the link and what
// it points at stay as they were. Such a hive used to be taken as missing,
// and the first write replaced the link with a file holding only the new
// key.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    const fs::path hive = folder / "HKEY_CURRENT_USER.reg";
    ASSERT_TRUE(fs::create_directories(folder / "closed"));
    std::ofstream(folder / "closed" / "hive.reg", std::ios::binary) << original;
    std::ofstream(folder / "plain", std::ios::binary) << original;
    ASSERT_EQ(symlink("HKEY_CURRENT_USER.reg", (folder / "loop.reg").c_str()), 0);
    ASSERT_EQ(symlink(c.link, hive.c_str()), 0);
    ASSERT_EQ(chmod((folder / "closed").c_str(), 0), 0);
    setenv("POSBRIDGE_REGISTRY_DIR", folder.c_str(), 1);
    {
      PermissionsHold hold;  // so that the closed folder is closed to root too
      ASSERT_TRUE(hold.ok());
      testing::internal::CaptureStderr();
      HKEY key = nullptr;
      EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
      EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "New", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
                ERROR_CANTREAD);
      EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, nullptr), ERROR_CANTREAD);
      const std::string messages = testing::internal::GetCapturedStderr();
      EXPECT_NE(messages.find(std::string("HKEY_CURRENT_USER.reg: ") + c.message),
                std::string::npos)
          << messages;
    }
    ASSERT_EQ(chmod((folder / "closed").c_str(), 0700), 0);
    ASSERT_EQ(fs::symlink_status(hive).type(), fs::file_type::symlink);
    EXPECT_EQ(fs::read_symlink(hive), c.link);
    EXPECT_EQ(FileText(folder / "closed" / "hive.reg"), original);
    EXPECT_EQ(FileText(folder / "plain"), original);
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "closed",
                                               "closed/hive.reg", "loop.reg", "plain"}));
  }
  setenv("POSBRIDGE_REGISTRY_DIR", dir_.c_str(), 1);
}

// A write to a hive behind links goes where the links end: the file there
// gets the new content (its mode kept), its temporary file, lock and backup
// sit beside it, and the links stay links. Writes used to replace the
// first link with a file and leave the target stale. The links' folder is
// never written: a write goes through even where it may not be written.
TEST_F(RegistryTest, WriteThroughLinksUpdatesTheFileWhereTheyEnd) {
  const std::string good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n\"old\"=\"1\"\n\n";
  const std::string damaged = good + "[HKEY_CURRENT_USER\\K]\n\"bad\"=\"unclosed\n";
  struct Case {
    const char* what;
    const char* content;  // of the target before; null: no target yet
    bool absolute;        // the hive's link names the target by its full path
    bool chained;         // through a second link in another folder
    bool links_read_only;  // the links' folder may not be written
  };
  const Case cases[] = {
      {"a relative link", good.c_str(), false, false, false},
      {"an absolute link", good.c_str(), true, false, false},
      {"a chain of two links", good.c_str(), false, true, false},
      {"a link in a folder that may not be written", good.c_str(), false, false, true},
      {"a link to a file not made yet", nullptr, false, false, false},
      {"a link to a damaged file", damaged.c_str(), false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path links = dir_ / c.what / "links";
    const fs::path store = dir_ / c.what / "store";
    const fs::path middle = dir_ / c.what / "middle";
    ASSERT_TRUE(fs::create_directories(links));
    ASSERT_TRUE(fs::create_directories(store));
    ASSERT_TRUE(fs::create_directories(middle));
    const fs::path target = store / "hive.reg";
    if (c.content != nullptr) {
      std::ofstream(target, std::ios::binary) << c.content;
      ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    }
    const fs::path named = c.absolute ? target : fs::path("../store/hive.reg");
    fs::path first = named;
    if (c.chained) {
      ASSERT_EQ(symlink("../store/hive.reg", (middle / "hive.reg").c_str()), 0);
      first = middle / "hive.reg";
    }
    const fs::path hive = links / "HKEY_CURRENT_USER.reg";
    ASSERT_EQ(symlink(first.c_str(), hive.c_str()), 0);
    if (c.links_read_only) {
      ASSERT_EQ(chmod(links.c_str(), 0555), 0);
    }
    setenv("POSBRIDGE_REGISTRY_DIR", links.c_str(), 1);
    {
      PermissionsHold hold;  // so that a read-only folder is read-only to root too
      ASSERT_TRUE(hold.ok());
      testing::internal::CaptureStderr();
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
                ERROR_SUCCESS);
      EXPECT_EQ(RegSetValueExA(key, "new", 0, REG_SZ, reinterpret_cast<const BYTE*>("n"), 1),
                ERROR_SUCCESS);
      if (c.content != nullptr) {
        EXPECT_EQ(Query(key, "old"), std::string("1\0", 2));
      }
      RegCloseKey(key);
      testing::internal::GetCapturedStderr();
    }
    ASSERT_EQ(chmod(links.c_str(), 0700), 0);
    ASSERT_EQ(fs::symlink_status(hive).type(), fs::file_type::symlink);
    EXPECT_EQ(fs::read_symlink(hive), first);
    if (c.chained) {
      EXPECT_EQ(fs::symlink_status(middle / "hive.reg").type(), fs::file_type::symlink);
    }
    ASSERT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
    platform::RegistryHive fresh("HKEY_CURRENT_USER");
    fresh.Parse(FileText(target), nullptr);
    ASSERT_NE(fresh.Find("K"), nullptr);
    EXPECT_EQ(fresh.Find("K")->values.count("new"), 1u);
    EXPECT_EQ(fresh.Find("K")->values.count("old"), c.content != nullptr ? 1u : 0u);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.content != nullptr ? 0640u : 0600u);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(store)) {
      beside.push_back(entry.path().filename().string());
    }
    std::sort(beside.begin(), beside.end());
    std::vector<std::string> expected = {"hive.reg", "hive.reg.lock"};
    if (c.content == damaged.c_str()) {
      expected.insert(expected.begin() + 1, "hive.reg.bak");
      EXPECT_EQ(FileText(store / "hive.reg.bak"), damaged);
    }
    EXPECT_EQ(beside, expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(links), fs::directory_iterator()), 1);
  }
  setenv("POSBRIDGE_REGISTRY_DIR", dir_.c_str(), 1);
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
  EXPECT_EQ(hive.Parse(FileText(dir_ / "HKEY_CURRENT_USER.reg"), nullptr), 0);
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
  setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "K", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(fs::exists(temp.path() / "posbridge" / "HKEY_CURRENT_USER.reg"));
  if (old != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
