#include "platform/file/RegularFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "testsupport/AllocationWatch.h"
#include "testsupport/FileBytes.h"
#include "testsupport/WaitForChild.h"

namespace platform {
namespace {

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/regularfile_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    std::ofstream(dir_ + "/plain", std::ios::binary) << std::string("a\0b\r\n", 5);
    ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir_ + "/plain", dir_ + "/link");
    std::filesystem::create_symlink(dir_ + "/fifo", dir_ + "/fifolink");
    std::filesystem::create_directory(dir_ + "/folder");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
};

// A FIFO without a writer would hold a blocking open for ever: these
// return at once, refused.
TEST_F(RegularFileTest, OpensRegularFilesAndRefusesTheRestWithoutWaiting) {
  struct Case {
    std::string path;
    bool opens;
    std::string error;
    bool writable;  // may be written (nothing there, or a regular file)
  };
  // Before a read the path must name a regular file; before a write nothing
  // there also passes.
  const Case cases[] = {
      {dir_ + "/plain", true, "", true},
      {dir_ + "/link", true, "", true},
      {dir_ + "/fifo", false, "a FIFO, not a regular file", false},
      {dir_ + "/fifolink", false, "a FIFO, not a regular file", false},
      {"/dev/null", false, "a character device, not a regular file", false},
      {dir_ + "/folder", false, "a folder, not a regular file", false},
      {dir_ + "/missing", false, "No such file or directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RegularFile file = RegularFile::Open(c.path);
    EXPECT_EQ(file.ok(), c.opens);
    EXPECT_EQ(file.error(), c.error);
    std::string reason;
    EXPECT_EQ(RegularFile::CheckBeforeWrite(c.path, &reason), c.writable);
    EXPECT_EQ(reason, c.writable ? "" : c.error);
    reason.clear();
    EXPECT_EQ(RegularFile::CheckBeforeRead(c.path, &reason), c.opens);
    EXPECT_EQ(reason, c.error);
    EXPECT_EQ(file.missing(), c.path.ends_with("/missing"));
  }
  EXPECT_EQ(RegularFile::Open("").error(), "No such file or directory");
}

TEST_F(RegularFileTest, ReadsEveryByteInBlockingMode) {
  RegularFile file = RegularFile::Open(dir_ + "/link");
  ASSERT_TRUE(file.ok());
  std::string bytes = "old";
  ASSERT_TRUE(file.ReadAll(&bytes));
  EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
}

// The check comes before the open: a FIFO that is merely named is never
// opened, so a writer waiting on it (a live capture's) stays waiting
// instead of being let through to a reader that closes at once.
TEST_F(RegularFileTest, ARefusedFifoIsNeverOpened) {
  std::atomic<bool> writer_through{false};
  std::atomic<pid_t> writer_tid{0};
  std::thread writer([&] {
    writer_tid = static_cast<pid_t>(syscall(SYS_gettid));
    const int fd = open((dir_ + "/fifo").c_str(), O_WRONLY | O_CLOEXEC);
    writer_through = true;
    if (fd >= 0) close(fd);
  });
  // Wait until the writer sits in its open (its system call is openat).
  const auto in_open = [&] {
    if (writer_tid == 0) return false;
    std::ifstream syscall_file("/proc/self/task/" + std::to_string(writer_tid.load()) + "/syscall");
    long number = -1;
    return static_cast<bool>(syscall_file >> number) && number == SYS_openat;
  };
  for (int i = 0; i < 5000 && !in_open(); ++i) usleep(1000);
  ASSERT_TRUE(in_open());

  EXPECT_FALSE(RegularFile::Open(dir_ + "/fifo").ok());
  EXPECT_FALSE(RegularFile::Open(dir_ + "/fifolink").ok());
  usleep(100 * 1000);  // time enough for a released writer to return
  EXPECT_FALSE(writer_through);

  // Let the writer go.
  const int reader = open((dir_ + "/fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  close(reader);
}

// Every byte of a file longer than one read, whatever size it claims: a
// file that grows after the open is read to its end; a file is held in one
// room of the size it claims, not grown into twice over; and a file whose
// size is larger than memory (sparse) is refused at once, before a byte is
// read or any room taken.
TEST_F(RegularFileTest, ReadAllReadsToTheEndWithoutTrustingTheClaimedSize) {
  std::string expected;
  for (int i = 0; expected.size() < 300000; ++i) expected += std::to_string(i) + ",";
  std::ofstream(dir_ + "/long", std::ios::binary) << expected;
  RegularFile file = RegularFile::Open(dir_ + "/long");
  std::ofstream(dir_ + "/long", std::ios::binary | std::ios::app) << "grown";
  std::string bytes;
  ASSERT_TRUE(file.ReadAll(&bytes));
  EXPECT_EQ(bytes, expected + "grown");

  constexpr size_t kLarge = size_t{80} << 20;  // sparse: nothing on the disk
  ASSERT_EQ(truncate((dir_ + "/long").c_str(), static_cast<off_t>(kLarge)), 0);
  RegularFile large = RegularFile::Open(dir_ + "/long");
  {
    testsupport::AllocationWatch watch;
    ASSERT_TRUE(large.ReadAll(&bytes));
    EXPECT_LT(watch.Allocated(), kLarge + (size_t{1} << 20));
  }
  EXPECT_EQ(bytes.size(), kLarge);
  EXPECT_EQ(bytes.compare(0, expected.size(), expected), 0);

  ASSERT_EQ(truncate((dir_ + "/plain").c_str(), off_t{1} << 40), 0);  // 1 TB, sparse
  RegularFile huge = RegularFile::Open(dir_ + "/plain");
  bytes = "old";
  {
    // Should the refusal fail to come first, the read stops at 1 GB.
    testsupport::AllocationWatch watch(size_t{1} << 30);
    EXPECT_FALSE(huge.ReadAll(&bytes));
    EXPECT_LT(watch.Allocated(), size_t{1} << 20);
  }
  EXPECT_EQ(huge.error(), "Not enough memory");
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(lseek(huge.fd(), 0, SEEK_CUR), 0);
}

// A /proc file claims no size and gives a page or so per read, whatever
// room is offered: it is read to its end, not to the end of its first
// read. The file: the memory map of a child that waits, with a few hundred
// mappings, so it is long and does not change while it is read twice.
TEST_F(RegularFileTest, ReadAllReadsAProcFileLongerThanOneRead) {
  int ready[2];
  int hold[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr size_t kPages = 400;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* area = mmap(nullptr, kPages * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) _exit(1);
    // Every other page closed: a mapping of its own each.
    for (size_t i = 0; i < kPages; i += 2) {
      if (mprotect(static_cast<char*>(area) + i * page, page, PROT_NONE) != 0) _exit(2);
    }
    char byte = 0;
    if (write(ready[1], &byte, 1) != 1) _exit(3);
    close(hold[1]);
    (void)!read(hold[0], &byte, 1);  // until the test closes its end
    _exit(0);
  }
  close(ready[1]);
  close(hold[0]);
  char byte = 0;
  const bool waiting = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  const std::string maps = "/proc/" + std::to_string(child) + "/maps";
  std::string bytes;
  RegularFile file = RegularFile::Open(maps);
  const bool read_all = file.ReadAll(&bytes);
  const std::string expected = testsupport::FileBytes(maps);
  close(hold[1]);
  EXPECT_EQ(testsupport::WaitForChild(child), 0);
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(read_all) << file.error();
  EXPECT_GT(expected.size(), size_t{16} << 10);  // many reads long
  EXPECT_EQ(bytes, expected);
}

TEST_F(RegularFileTest, ReadAllRefusesPastItsLimitAndReportsReadErrors) {
  struct Case {
    std::string path;
    size_t limit;
    bool ok;
    std::string error;
  };
  std::ofstream(dir_ + "/ten", std::ios::binary) << "0123456789";
  const Case cases[] = {
      {dir_ + "/ten", 10, true, ""},
      {dir_ + "/ten", 9, false, "larger than 9 bytes"},
      // Claims no size at all, yet holds more than the limit.
      {"/proc/self/status", 16, false, "larger than 16 bytes"},
      // A regular file whose read fails.
      {"/proc/self/mem", RegularFile::kNoLimit, false, "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
    RegularFile file = RegularFile::Open(c.path);
    ASSERT_TRUE(file.ok()) << file.error();
    std::string bytes = "old";
    EXPECT_EQ(file.ReadAll(&bytes, c.limit), c.ok);
    EXPECT_EQ(file.error(), c.error);
    if (!c.ok) {
      EXPECT_EQ(bytes, "");
    }
  }
}

}  // namespace
}  // namespace platform
