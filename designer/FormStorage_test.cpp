/*
 * Tests FormStorage against a TempRegistryDir whose current-user hive the tests read back as text
 * from HKEY_CURRENT_USER.reg in that directory. SetRaw writes a value straight into the key, as an
 * edit by hand would, bypassing FormStorage. The tests check round trips, the exact stored text of
 * each value, how malformed numbers and hand-written passwords are read, and how Save behaves when
 * the hive is read-only or its lock is held by another program.
 */
#include "designer/FormStorage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include "platform/registry/Registry.h"
#include "testsupport/LockHolder.h"
#include "testsupport/TempRegistryDir.h"

namespace {

void SetRaw(const char* name, const std::string& value) {
  HKEY key = nullptr;
  // A failed ASSERT here ends only this helper; the calling test goes on.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, FormStorage::kKey, 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

std::string HiveText(const testsupport::TempRegistryDir& dir) {
  std::ifstream in(dir.path() / "HKEY_CURRENT_USER.reg", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary hive starts empty, so the key is absent and every field takes its default.
TEST(FormStorageTest, FirstStartGivesTheDefaults) {
  testsupport::TempRegistryDir dir;
  const FormStorage s = FormStorage::Load();
  EXPECT_EQ(s.find_text, "");
  EXPECT_EQ(s.replace_text, "");
  EXPECT_EQ(s.left_panel_width, 521);
  EXPECT_FALSE(s.dos_to_windows);
  EXPECT_EQ(s.filter_index, 0);
  EXPECT_EQ(s.connection, "");
  EXPECT_EQ(s.model_index, 0);
  EXPECT_EQ(s.folder, "");
  EXPECT_FALSE(s.placement.has_value());
}

TEST(FormStorageTest, EverySettingSurvivesARestartUnderTheKey) {
  testsupport::TempRegistryDir dir;
  FormStorage s;
  // Bytes above 0x7F must come back unchanged, since values are written and read with the byte (A)
  // functions.
  s.find_text = "\xC8\xF2\xEE\xE3\xEE";  // 1251 bytes stay bytes
  s.replace_text = "(?P<sum>[%number%]+)";
  s.left_panel_width = 600;
  s.dos_to_windows = true;
  s.filter_index = 2;
  s.connection = "Provider=SQLite;Data Source=/tmp/pos.db";
  s.model_index = 36;
  s.folder = "/var/log/pos";
  s.placement = FormStorage::Placement{10, 20, 900, 600, FormStorage::kMaximized};
  ASSERT_TRUE(s.Save());

  const FormStorage r = FormStorage::Load();
  EXPECT_EQ(r.find_text, s.find_text);
  EXPECT_EQ(r.replace_text, s.replace_text);
  EXPECT_EQ(r.left_panel_width, 600);
  EXPECT_TRUE(r.dos_to_windows);
  EXPECT_EQ(r.filter_index, 2);
  EXPECT_EQ(r.connection, s.connection);
  EXPECT_EQ(r.model_index, 36);
  EXPECT_EQ(r.folder, "/var/log/pos");
  ASSERT_TRUE(r.placement.has_value());
  EXPECT_EQ(r.placement->width, 900);
  EXPECT_EQ(r.placement->state, FormStorage::kMaximized);

  const std::string hive = HiveText(dir);
  // Besides the round trip, the hive text must hold the key's section and the values as
  // "name"="text" lines.
  EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Software\\Velmar\\POS\\Parser]"), std::string::npos);
  EXPECT_NE(hive.find("\"Index\"=\"36\""), std::string::npos);
  EXPECT_NE(hive.find("\"LeftPanel.Width\"=\"600\""), std::string::npos);
}

// Every stored value under its own name, as the key holds it: the defaults
// a first close writes, and a value written there by hand being read.
TEST(FormStorageTest, EachValueUnderItsNameInTheKey) {
  struct Stored {
    const char* name;
    const char* saved;     // the text a default setting is stored as
    const char* by_hand;   // a text written by hand
    std::function<bool(const FormStorage&)> restored;  // by_hand, as read
  };
  // Each row pairs a value's name with the text a default FormStorage saves and a hand-written
  // text, plus a check that Load gives that text back in the right field.
  const Stored values[] = {
      {"ReplaceDialog1.FindText", "", "Total", [](const FormStorage& s) { return s.find_text == "Total"; }},
      {"ReplaceDialog1.ReplaceText", "", "(?P<sum>.+)",
       [](const FormStorage& s) { return s.replace_text == "(?P<sum>.+)"; }},
      {"LeftPanel.Width", "521", "640", [](const FormStorage& s) { return s.left_panel_width == 640; }},
      {"CheckBox1.Checked", "False", "True", [](const FormStorage& s) { return s.dos_to_windows; }},
      {"Filter", "0", "2", [](const FormStorage& s) { return s.filter_index == 2; }},
      {"Str", "", "Provider=SQLite;Data Source=/tmp/pos.db",
       [](const FormStorage& s) { return s.connection == "Provider=SQLite;Data Source=/tmp/pos.db"; }},
      {"Index", "0", "36", [](const FormStorage& s) { return s.model_index == 36; }},
      {"Dir", "", "/var/log/pos", [](const FormStorage& s) { return s.folder == "/var/log/pos"; }},
  };
  testsupport::TempRegistryDir dir;
  // A default FormStorage has no placement, so only these eight values are written. The "\n"
  // ending each expected line makes an empty saved text match exactly, not as a prefix.
  ASSERT_TRUE(FormStorage().Save());
  const std::string hive = HiveText(dir);
  for (const Stored& v : values) {
    EXPECT_NE(hive.find("\"" + std::string(v.name) + "\"=\"" + v.saved + "\"\n"), std::string::npos) << v.name;
  }
  for (const Stored& v : values) {
    // Saving defaults before each edit leaves only the edited value differing, so each check tests
    // its own name.
    ASSERT_TRUE(FormStorage().Save());  // every value back at its default
    SetRaw(v.name, v.by_hand);
    EXPECT_TRUE(v.restored(FormStorage::Load())) << v.name;
  }
}

TEST(FormStorageTest, ValuesThatAreNotNumbersReadAsDefaults) {
  testsupport::TempRegistryDir dir;
  struct Case {
    const char* text;
    int index;
  };
  // An index of 0 means the text must read as the default: 0 for Index and 521 for
  // LeftPanel.Width. " 3 " gives 3 after trimming; "99999999999" is outside the int range.
  const Case cases[] = {{"99", 99}, {"-7", -7}, {" 3 ", 3}, {"abc", 0}, {"", 0},
                        {"3x", 0},  {"99999999999", 0}};
  for (const Case& c : cases) {
    SetRaw("Index", c.text);
    SetRaw("LeftPanel.Width", c.text);
    EXPECT_EQ(FormStorage::Load().model_index, c.index) << c.text;
    EXPECT_EQ(FormStorage::Load().left_panel_width, c.index == 0 ? 521 : c.index) << c.text;
  }
  SetRaw("CheckBox1.Checked", "yes");
  EXPECT_FALSE(FormStorage::Load().dos_to_windows);
}

TEST(FormStorageTest, NoPasswordIsStoredOrRead) {
  testsupport::TempRegistryDir dir;
  FormStorage s;
  // The password must be dropped before the text reaches the hive, and Load returns the rest of
  // the string.
  s.connection = "Provider=MSDASQL;Data Source=pos;User ID=kassa;Password=secret1";
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(HiveText(dir).find("secret1"), std::string::npos);
  EXPECT_EQ(FormStorage::Load().connection, "Provider=MSDASQL;Data Source=pos;User ID=kassa");

  // A password written by hand inside a quoted Extended Properties part is stripped on reading,
  // and the quotes go with it.
  SetRaw("Str", "Provider=MSDASQL;Extended Properties=\"DSN=pos;PWD=secret2\"");
  EXPECT_EQ(FormStorage::Load().connection, "Provider=MSDASQL;Extended Properties=DSN=pos");
}

TEST(FormStorageTest, RegistryThatRefusesWritesIsReported) {
  testsupport::TempRegistryDir dir;
  // With the hive read-only, Save must report false, and Load still gives the defaults.
  platform::SetHiveReadOnly(HKEY_CURRENT_USER, true);
  EXPECT_FALSE(FormStorage().Save());
  EXPECT_EQ(FormStorage::Load().left_panel_width, 521);
}

// Storing the settings is one registry operation: while another program
// holds the user hive's lock, Save fails within 10 s in all, says why once
// on standard error, and the hive keeps its bytes. Each of the thirteen
// values waited 5 s of its own (65 s, said thirteen times).
TEST(FormStorageTest, SaveGivesUpOnAHeldLockWithinSeconds) {
  testsupport::TempRegistryDir dir;
  FormStorage s;
  s.placement = FormStorage::Placement{10, 20, 900, 600, FormStorage::kNormal};
  ASSERT_TRUE(s.Save());
  const std::string before = HiveText(dir);
  // Holding the hive's lock file makes every write Save attempts wait for the lock.
  testsupport::LockHolder holder(dir.path() / "HKEY_CURRENT_USER.reg.lock");
  ASSERT_TRUE(holder.held()) << holder.error();
  s.folder = "/var/log/pos";
  s.model_index = 36;
  testing::internal::CaptureStderr();
  // Running Save on another thread lets the test bound its wait to 10 s.
  auto save = std::async(std::launch::async, [&s] { return s.Save(); });
  const bool answered = save.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // The lock is released before get, so a save still waiting can finish and get does not block for
  // good.
  EXPECT_EQ(holder.Release(), 0);  // lets a save still waiting go
  const bool saved = save.get();
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answered) << "the save still waited for the lock after 10 s";
  EXPECT_FALSE(saved);
  const std::string held = "is held by another program";
  EXPECT_NE(messages.find(held), std::string::npos) << messages;
  // The message's first and last positions are equal only when it appears exactly once.
  EXPECT_EQ(messages.find(held), messages.rfind(held)) << messages;
  EXPECT_EQ(HiveText(dir), before);
}

}  // namespace
