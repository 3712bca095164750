/*
 * Checks RegularFile against a fixture folder holding a five-byte file with a NUL and CRLF, a
 * FIFO, a link to each, and a subfolder. Each path in the table is both opened and checked as a
 * write target: a FIFO, directly or through a link, and /dev/null and the folder must be refused
 * at once with the expected text. A missing file fails to open yet may be written. The last test
 * reads through a link and expects every byte.
 */
#include "platform/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so templ becomes the created folder's name.
    char templ[] = "/tmp/regularfile_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    std::ofstream(dir_ + "/plain", std::ios::binary) << std::string("a\0b\r\n", 5);
    ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir_ + "/plain", dir_ + "/link");
    std::filesystem::create_symlink(dir_ + "/fifo", dir_ + "/fifolink");
    std::filesystem::create_directory(dir_ + "/folder");
  }
  // Removes the FIFO and links with the folder, so no run leaves them behind.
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
    // Can differ from opens: a missing file fails to open but may still be created.
    bool writable;  // may be written (nothing there, or a regular file)
  };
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
    EXPECT_EQ(RegularFile::CheckTarget(c.path, &reason), c.writable);
    // On refusal the reason must equal Open's error text, so both routines describe a path alike.
    EXPECT_EQ(reason, c.writable ? "" : c.error);
  }
  EXPECT_EQ(RegularFile::Open("").error(), "No such file or directory");
}

TEST_F(RegularFileTest, ReadsEveryByteInBlockingMode) {
  RegularFile file = RegularFile::Open(dir_ + "/link");
  ASSERT_TRUE(file.ok());
  // Starts non-empty to show that ReadAll replaces rather than appends.
  std::string bytes = "old";
  ASSERT_TRUE(file.ReadAll(&bytes));
  EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
}

}  // namespace
}  // namespace platform
