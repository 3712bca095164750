#include "platform/SaveFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/AsOtherUser.h"
#include "testsupport/FileBytes.h"
#include "testsupport/FileSizeLimit.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/savefile_test_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Everything in the folder but the names given: a temporary file left
  // behind shows here.
  int Entries() const {
    return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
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

TEST_F(SaveFileTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  struct Case {
    fs::path path;
    std::string error;
  };
  const Case cases[] = {
      {dir_ / "fifo", "a FIFO, not a regular file"},
      {dir_ / "folder", "a folder, not a regular file"},
      {"/dev/null", "a character device, not a regular file"},
      {dir_ / "missing" / "file", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(SaveFile(c.path, "bytes", &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(Entries(), 2);
}

// A write past the file size limit fails as one to a full disk does: the
// reason is given, the old file is whole and no temporary file is left.
TEST_F(SaveFileTest, AWriteTheDiskCutsShortIsReportedAndTheOldFileStays) {
  Write(dir_ / "kept.txt", "old");
  std::string error;
  {
    testsupport::FileSizeLimit limit(2);
    EXPECT_FALSE(SaveFile(dir_ / "kept.txt", "more than two bytes", &error));
  }
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(testsupport::FileBytes(dir_ / "kept.txt"), "old");
  EXPECT_EQ(Entries(), 1);
}

// Where no temporary file can be made beside it, a file the user may write
// is written in place, as a plain write would; one the user may not write
// is refused and unchanged.
TEST_F(SaveFileTest, AWritableFileInAFolderTheUserMayNotWriteIsWrittenInPlace) {
  Write(dir_ / "open.txt", "old text");
  Write(dir_ / "closed.txt", "old text");
  fs::permissions(dir_ / "open.txt", fs::perms(0666));
  fs::permissions(dir_ / "closed.txt", fs::perms(0644));
  fs::permissions(dir_, fs::perms(0755));
  const int status = testsupport::AsOtherUser([&] {
    std::string error;
    if (!SaveFile(dir_ / "open.txt", "new", &error)) return 1;
    if (SaveFile(dir_ / "closed.txt", "new", &error)) return 2;
    if (error != "Permission denied") return 3;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testsupport::FileBytes(dir_ / "open.txt"), "new");
  EXPECT_EQ(testsupport::FileBytes(dir_ / "closed.txt"), "old text");
  EXPECT_EQ(Entries(), 2);
}

}  // namespace
}  // namespace platform
