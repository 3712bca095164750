/*
 * Tests CRegistryKey against both hives: which hive a key opens or is created in, how defaults
 * apply, and that texts come back byte for byte. KeyExists checks the hives through the raw API,
 * which creates nothing. Each test expects kKey to be absent from both hives when it starts.
 */
#include "platform/registry/CRegistryKey.h"

#include <gtest/gtest.h>
#include <string>

#include "testsupport/TempRegistryDir.h"

namespace {

constexpr char kKey[] = "SOFTWARE\\Velmar\\POS\\RULEBENCH";

bool KeyExists(HKEY root, const char* path) {
  HKEY key = nullptr;
  // KEY_READ is enough to tell presence, and a failed open leaves nothing to close.
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class RegistryKeyTest : public ::testing::Test {
 protected:
  testsupport::TempRegistryDir temp_;
};

TEST_F(RegistryKeyTest, MachineKeyIsPreferredAndCreatedFirst) {
  {
    CRegistryKey key(kKey, true);
    EXPECT_TRUE(key.IsOpen());
    EXPECT_TRUE(key.WriteString("template", "m"));
  }
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey));
}

TEST_F(RegistryKeyTest, KeyUnderTheUserOnlyIsOpenedThereNotCreated) {
  HKEY user = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &user, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(user, "text", 0, REG_SZ, reinterpret_cast<const BYTE*>("u"), 1);
  RegCloseKey(user);
  // The open under the user succeeds, so Create is never reached and the machine hive stays
  // without the key.
  CRegistryKey key(kKey, true);
  EXPECT_EQ(key.ReadString("text", nullptr, 10240), "u");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey));
}

TEST_F(RegistryKeyTest, RefusedMachineHiveFallsBackToTheUser) {
  // With the machine hive refusing full access, both opens fail, and Create fails on the machine
  // before it succeeds under the user.
  platform::SetHiveReadOnly(HKEY_LOCAL_MACHINE, true);
  {
    CRegistryKey key(kKey, true);
    ASSERT_TRUE(key.IsOpen());
    EXPECT_TRUE(key.WriteString("text", "data"));
  }
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kKey));
}

TEST_F(RegistryKeyTest, DefaultsApplyToEmptyAndMissingTexts) {
  CRegistryKey key(kKey, true);
  // An empty value is zero stored bytes, so a default replaces it, and a null default leaves it
  // empty.
  ASSERT_TRUE(key.WriteString("empty", ""));
  EXPECT_EQ(key.ReadString("empty", "0", 10240), "0");
  EXPECT_EQ(key.ReadString("empty", nullptr, 10240), "");
  EXPECT_EQ(key.ReadString("missing", "d", 10240), "d");
}

TEST_F(RegistryKeyTest, TextsComeBackUnchangedThoughStoredWithoutNul) {
  const std::string texts[] = {
      "(?P<item>[%char%]+)\r\n(?P<sum>[%number%]+)",
      "\xC8\xF2\xEE\xE3\xEE \"quoted\" C:\\dir\\",
      std::string(10240, 'z'),
  };
  for (const std::string& text : texts) {
    {
      CRegistryKey key(kKey, true);
      ASSERT_TRUE(key.WriteString("template", text.c_str()));
    }
    CRegistryKey key(kKey, false);
    EXPECT_EQ(key.ReadString("template", nullptr, 10240), text);
  }
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &raw), ERROR_SUCCESS);
  DWORD size = 0;
  RegQueryValueExA(raw, "template", nullptr, nullptr, nullptr, &size);
  // A stored size of 10240, not 10241, shows that no NUL was written.
  EXPECT_EQ(size, 10240u);
  RegCloseKey(raw);
}

TEST_F(RegistryKeyTest, TextLongerThanTheLimitIsNotReadPastIt) {
  CRegistryKey key(kKey, true);
  ASSERT_TRUE(key.WriteString("text", std::string(10241, 'y').c_str()));
  EXPECT_EQ(key.ReadString("text", "", 10240), "");
  // The same value fits a buffer of 10241 bytes and is read whole.
  EXPECT_EQ(key.ReadString("text", nullptr, 10241), std::string(10241, 'y'));
}

// A text read whole, whatever its length; a missing value is the empty
// text, and one that cannot be read is no text at all.
TEST_F(RegistryKeyTest, ReadTextTakesTheWholeValue) {
  const std::string texts[] = {
      "",
      std::string(10240, 'z'),
      std::string(12000, 'y'),
      std::string(1 << 20, 'x'),
  };
  for (const std::string& text : texts) {
    CRegistryKey key(kKey, true);
    ASSERT_TRUE(key.WriteString("text", text.c_str()));
    EXPECT_EQ(key.ReadText("text"), text) << text.size() << " bytes";
  }
  CRegistryKey key(kKey, true);
  // Stored with its NUL, or with bytes after one: the text ends there.
  const std::string with_nul("ab\0cd", 5);
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &raw), ERROR_SUCCESS);
  // The key was created under the machine hive, so the raw write goes there.
  RegSetValueExA(raw, "nul", 0, REG_SZ, reinterpret_cast<const BYTE*>(with_nul.data()), 5);
  EXPECT_EQ(key.ReadText("nul"), "ab");
  EXPECT_EQ(key.ReadText("missing"), "");
  // The key deleted by another program after it was opened.
  RegCloseKey(raw);
  // After the deletion, the query on the still-open handle fails with something other than not
  // found, and ReadText gives none.
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey), ERROR_SUCCESS);
  EXPECT_EQ(key.ReadText("text"), std::nullopt);
  // With creation off and the key gone, the open fails.
  CRegistryKey closed(kKey, false);
  EXPECT_EQ(closed.ReadText("text"), std::nullopt);
}

TEST_F(RegistryKeyTest, KeyThatCannotBeOpenedReadsDefaultsAndWritesNothing) {
  // With creation off and the key absent from both hives, the key stays closed.
  CRegistryKey key(kKey, false);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(key.ReadString("text", "d", 10240), "d");
  EXPECT_FALSE(key.WriteString("text", "x"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kKey));
}

}  // namespace
