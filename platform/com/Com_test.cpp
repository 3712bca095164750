#include "platform/com/Com.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/RunCommand.h"
#include "platform/com/RegistryScript.h"
#include "platform/com/TypeLib.h"
#include "testsupport/TempRegistryDir.h"

namespace {

TEST(GuidTest, TextFormRoundTrips) {
  const GUID guid = {0x0A1B2C3D, 0x4E5F, 0x6071,
                     {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
  const std::string text = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
  EXPECT_EQ(platform::GuidToString(guid), text);
  GUID back{};
  EXPECT_TRUE(platform::GuidFromString("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", &back));
  EXPECT_EQ(back, guid);
  OLECHAR wide[39];
  EXPECT_EQ(StringFromGUID2(guid, wide, 39), 39);
  EXPECT_EQ(CLSIDFromString(wide, &back), S_OK);
  EXPECT_EQ(back, guid);
  EXPECT_EQ(StringFromGUID2(guid, wide, 38), 0);  // no room for the NUL
}

TEST(GuidTest, RejectsOtherShapes) {
  for (const char* text : {"", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
                           "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",
                           "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}",
                           "{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}",
                           "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x"}) {
    GUID guid{};
    EXPECT_FALSE(platform::GuidFromString(text, &guid)) << text;
  }
}

TEST(ComTest, UnregisteredClassesAreReported) {
  const testsupport::TempRegistryDir registry;  // a registry of our own that holds nothing
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.Thing", &clsid), REGDB_E_CLASSNOTREG);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(HRESULT_FROM_WIN32(5), static_cast<HRESULT>(0x80070005));
}

// A library path from the registry that names a FIFO (or a link to one) is
// refused before dlopen, whose open waited for a writer: creating the class
// and loading a type library answer at once.
TEST(ComTest, LibraryPathThatIsAFifoIsRefusedWithoutWaiting) {
  const testsupport::TempRegistryDir registry;
  const std::filesystem::path fifo = registry.path() / "fifo.so";
  const std::filesystem::path link = registry.path() / "link.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
  const CLSID clsid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
  for (const std::filesystem::path& path : {fifo, link}) {
    SCOPED_TRACE(path.string());
    ASSERT_EQ(platform::SetRegistryText(HKEY_CLASSES_ROOT,
                                        "CLSID\\" + platform::GuidToString(clsid) +
                                            "\\InprocServer32",
                                        nullptr, path.string()),
              ERROR_SUCCESS);
    auto calls = std::async(std::launch::async, [&] {
      void* object = nullptr;
      const HRESULT created =
          CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
      const std::string narrow = path.string();
      const std::u16string wide(narrow.begin(), narrow.end());
      ITypeLib* lib = nullptr;
      const HRESULT loaded = LoadTypeLib(wide.c_str(), &lib);
      return std::make_pair(created, loaded);
    });
    const bool answered = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A call that waits for a writer gets one, so that a failing run ends.
    while (calls.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) close(writer);
    }
    const auto [created, loaded] = calls.get();
    EXPECT_TRUE(answered);
    EXPECT_EQ(created, CO_E_DLLNOTFOUND);
    EXPECT_EQ(loaded, TYPE_E_CANTLOADLIBRARY);
  }
}

// regsvr32 says why what it was given cannot be loaded: what it names
// instead of a library, where it used to wait for ever on a FIFO (bounded
// here so that a failing run ends), or the loader's reason for a regular
// file that is no library.
TEST(Regsvr32Test, SaysWhyTheLibraryCannotBeLoaded) {
  const testsupport::TempRegistryDir registry;
  const std::filesystem::path fifo = registry.path() / "fifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = (registry.path() / "text.so").string();
  const std::string empty = (registry.path() / "empty.so").string();
  std::FILE* file = std::fopen(text.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("This is a text of more than sixty-four bytes, and not a library at all.\n", file);
  std::fclose(file);
  file = std::fopen(empty.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {fifo.string(), "a FIFO, not a regular file"},
      {registry.path().string(), "a folder, not a regular file"},
      {text, text + ": invalid ELF header"},
      {empty, empty + ": file too short"},
  };
  // A device of the test's own, the null device's twin: a regression
  // reaches no device of the machine's. Making one takes root.
  const std::string device = (registry.path() / "null").string();
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    cases.push_back({device, "a character device, not a regular file"});
  } else {
    std::printf("the character device case is skipped: mknod: %s\n", std::strerror(errno));
  }
  for (const Case& c : cases) {
    std::string output;
    EXPECT_EQ(testsupport::RunCommand(std::string("timeout 20 ") + REGSVR32 + " " + c.path, &output), 3)
        << c.path;
    EXPECT_EQ(output, "LoadLibrary(\"" + c.path + "\") failed: " + c.reason + "\n");
  }
}

}  // namespace
