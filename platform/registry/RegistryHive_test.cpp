/*
 * Tests RegistryHive on its own: values serialized and parsed back byte for byte, the exact text
 * Serialize writes, CRLF files and continued hex lists, which damaged lines Parse skips and
 * reports, and the case-insensitive key tree with its ancestors and erased subtrees. ParseText is
 * the shared helper: it parses into a fresh hive rooted at kRoot and, when given a vector, records
 * each skipped line with its reason.
 */
#include "platform/registry/RegistryHive.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/registry/Registry.h"

namespace {

using platform::RegistryHive;

const char kRoot[] = "HKEY_CURRENT_USER";

struct Skip {
  int line;
  std::string reason;
};

RegistryHive ParseText(const std::string& text, std::vector<Skip>* skips = nullptr) {
  RegistryHive hive(kRoot);
  // The reporter is always passed and drops reports when skips is null, so callers that ignore
  // skips still parse the same way; Parse's returned count is not used.
  hive.Parse(text, [&](int line, const std::string& reason) {
    if (skips != nullptr) skips->push_back({line, reason});
  });
  return hive;
}

// Each int is narrowed to char, keeping its low 8 bits, so bytes such as 0xC0 or 0xFF can be
// written as plain numbers.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

struct ValueCase {
  const char* label;
  DWORD type;
  std::string data;
};

class HiveValueRoundTrip : public ::testing::TestWithParam<ValueCase> {};

TEST_P(HiveValueRoundTrip, SerializedAndParsedBackUnchanged) {
  const ValueCase& c = GetParam();
  RegistryHive hive(kRoot);
  hive.Create("SOFTWARE\\Velmar\\POS");
  // The value goes straight into the key's map, so Serialize alone decides which text form carries
  // these bytes exactly.
  hive.Find("SOFTWARE\\Velmar\\POS")->values["v"] = {"v", c.type, c.data};

  std::vector<Skip> skips;
  const std::string text = hive.Serialize();
  RegistryHive back = ParseText(text, &skips);
  // Any skip means Serialize wrote a line Parse cannot read back; the serialized text is printed
  // to show which.
  EXPECT_TRUE(skips.empty()) << text;
  const RegistryHive::Key* key = back.Find("SOFTWARE\\Velmar\\POS");
  ASSERT_NE(key, nullptr);
  const auto it = key->values.find("v");
  ASSERT_NE(it, key->values.end());
  EXPECT_EQ(it->second.type, c.type);
  EXPECT_EQ(it->second.data, c.data);
  // Every line of the file stays a line: no raw CR or LF inside a value.
  for (size_t i = 0; i < text.size(); ++i) EXPECT_NE(text[i], '\r');
}

// Only a printable text with one closing NUL fits the quoted form; the cases without a NUL, with
// CR or LF, or with an embedded NUL need the hex form, and TenKiB and LongBinary make hex lists
// long enough to be continued over several lines.
INSTANTIATE_TEST_SUITE_P(
    Values, HiveValueRoundTrip,
    ::testing::Values(
        ValueCase{"Text", REG_SZ, std::string("plain text\0", 11)},
        ValueCase{"TextWithoutNul", REG_SZ, "stored without NUL"},
        ValueCase{"CrLf", REG_SZ, "line one\r\nline two\r\n"},
        ValueCase{"QuotesAndBackslashes", REG_SZ, std::string("a \"q\" \\ \\\\ \"\0", 14)},
        ValueCase{"Cp1251", REG_SZ, Bytes({0xC0, 0xE1, 0xB9, 0xA8, 0xFF, 0x00})},
        ValueCase{"TenKiB", REG_SZ, std::string(10240, 'x') + "\r\n" + std::string(10, 'y')},
        ValueCase{"Empty", REG_SZ, ""},
        ValueCase{"EmbeddedNul", REG_SZ, std::string("a\0b\0", 4)},
        ValueCase{"Dword", REG_DWORD, Bytes({0x1F, 0x00, 0x00, 0x80})},
        ValueCase{"Binary", REG_BINARY, Bytes({0x00, 0xFF, 0x0D, 0x0A})},
        ValueCase{"LongBinary", REG_BINARY, std::string(300, '\x5A')},
        ValueCase{"MultiSz", REG_MULTI_SZ, std::string("a\0b\0\0", 5)}),
    [](const auto& p) { return std::string(p.param.label); });

// The ancestor SOFTWARE gets a header of its own. Values come out in case-folded name order, so ""
// (written as @) comes first, then b, n, name and x. The DWORD bytes 1F 00 00 00 are read
// little-endian, giving dword:0000001f. "x" carries CR and LF and no closing NUL, so it is written
// as hex(1).
TEST(RegistryHive, WritesTheRegistryEditorsForm) {
  RegistryHive hive(kRoot);
  hive.Create("SOFTWARE\\Velmar");
  auto& values = hive.Find("SOFTWARE\\Velmar")->values;
  values[""] = {"", REG_SZ, std::string("def\0", 4)};
  values["name"] = {"name", REG_SZ, std::string("say \"hi\" C:\\x\0", 14)};
  values["n"] = {"n", REG_DWORD, Bytes({0x1F, 0, 0, 0})};
  values["b"] = {"b", REG_BINARY, Bytes({1, 2})};
  values["x"] = {"x", REG_SZ, "a\r\n"};
  EXPECT_EQ(hive.Serialize(),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE]\n\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Velmar]\n"
            "@=\"def\"\n"
            "\"b\"=hex:01,02\n"
            "\"n\"=dword:0000001f\n"
            "\"name\"=\"say \\\"hi\\\" C:\\\\x\"\n"
            "\"x\"=hex(1):61,0d,0a\n\n");
}

// A backslash just before CR still continues the list. The short dword:10 becomes the 4 bytes 10
// 00 00 00. Find("a") and at("B") check that keys and values are looked up without regard to case.
TEST(RegistryHive, ReadsContinuedHexListsAndCrLfFiles) {
  RegistryHive hive = ParseText(
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"b\"=hex:01,02,\\\r\n  03,04\r\n"
      "\"c\"=dword:10\r\n");
  const RegistryHive::Key* key = hive.Find("a");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->values.at("B").data, Bytes({1, 2, 3, 4}));
  EXPECT_EQ(key->values.at("c").data, Bytes({0x10, 0, 0, 0}));
}

TEST(RegistryHive, DamagedLinesAreSkippedAndReportedTheRestIsKept) {
  std::vector<Skip> skips;
  RegistryHive hive = ParseText(
      "REGEDIT4\n"                           // 1
      "\n"                                   // 2
      "\"early\"=\"before any key\"\n"       // 3
      "[HKEY_CURRENT_USER\\Good]\n"          // 4
      "\"a\"=\"kept\"\n"                     // 5
      "\"open\"=\"no closing quote\n"        // 6
      "garbage line\n"                       // 7
      "\"d\"=dword:xyz\n"                    // 8
      "\"h\"=hex:0g\n"                       // 9
      "[HKEY_LOCAL_MACHINE\\Other]\n"        // 10
      "\"o\"=\"foreign\"\n"                  // 11
      "[HKEY_CURRENT_USER\\Broken\n"         // 12
      "[HKEY_CURRENT_USER\\Good\\Sub]\n"     // 13
      "\"b\"=\"also kept\"\n"                // 14
      "\"t\"=hex:01,\\\n"                    // 15: continued, but the list ends
      "[HKEY_CURRENT_USER\\Next]\n"          // 16
      "\"n\"=\"in next\"\n",                 // 17
      &skips);
  std::vector<int> lines;
  for (const Skip& s : skips) lines.push_back(s.line);
  // 3 is a value before any key; 6 has no closing quote; 7 is garbage; 8 and 9 hold bad numbers;
  // 10 is a header of another root, so its value on 11 is skipped with it; 12 lacks "]" and is
  // skipped alone; 15 promises a continuation but is followed by a header.
  EXPECT_EQ(lines, (std::vector<int>{3, 6, 7, 8, 9, 10, 11, 12, 15}));
  ASSERT_NE(hive.Find("Good"), nullptr);
  EXPECT_EQ(hive.Find("Good")->values.at("a").data, std::string("kept\0", 5));
  ASSERT_NE(hive.Find("Good\\Sub"), nullptr);
  EXPECT_EQ(hive.Find("Good\\Sub")->values.at("b").data, std::string("also kept\0", 10));
  // A header of another root creates no key.
  EXPECT_EQ(hive.Find("Other"), nullptr);
  // The key header after a dangling continuation is still a key header.
  EXPECT_EQ(hive.Find("Good\\Sub")->values.count("n"), 0u);
  ASSERT_NE(hive.Find("Next"), nullptr);
  EXPECT_EQ(hive.Find("Next")->values.at("n").data, std::string("in next\0", 8));
}

// A line that starts with "[" but is no key header costs that line alone:
// the values after it stay in the key before it, also once written again.
TEST(RegistryHive, StrayBracketLineCostsOnlyItself) {
  constexpr int kValues = 100;
  constexpr int kStrayAfter = 10;  // 90 values follow the stray line
  for (const char* stray : {"[x", "[", "[x]", "[]", "[HKEY_]", "[ HKEY_CURRENT_USER\\K]",
                            "[HKEY_CURRENT_USER\\Lost", "[HKEY_CURRENT_USER\\K] x"}) {
    SCOPED_TRACE(stray);
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\K]\n";
    for (int i = 0; i < kValues; ++i) {
      if (i == kStrayAfter) text += std::string(stray) + "\n";
      text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    }
    std::vector<Skip> skips;
    const RegistryHive hive = ParseText(text, &skips);
    ASSERT_EQ(skips.size(), 1u);
    EXPECT_EQ(skips[0].line, 4 + kStrayAfter);
    const RegistryHive::Key* key = hive.Find("K");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values.size(), static_cast<size_t>(kValues));
    // i = 99 gives 99 % 10 = 9, stored as the DWORD bytes 09 00 00 00.
    EXPECT_EQ(key->values.at("v99").data, Bytes({9, 0, 0, 0}));

    skips.clear();
    // The stray line is not kept, so writing the hive and reading it again must give every value
    // with no skips.
    const RegistryHive again = ParseText(hive.Serialize(), &skips);
    EXPECT_TRUE(skips.empty());
    EXPECT_EQ(again.Find("K")->values.size(), static_cast<size_t>(kValues));
  }
}

// A first line that is not REGEDIT4 is reported, but the key header on it is still read.
TEST(RegistryHive, MissingHeaderIsReported) {
  std::vector<Skip> skips;
  RegistryHive hive = ParseText("[HKEY_CURRENT_USER\\K]\n\"v\"=\"x\"\n", &skips);
  ASSERT_EQ(skips.size(), 1u);
  EXPECT_EQ(skips[0].line, 1);
  EXPECT_NE(hive.Find("K"), nullptr);
}

// Create returns false for a path that differs only in case, and the key keeps its first spelling.
TEST(RegistryHive, KeysAreCaseInsensitiveAndCreateTheirAncestors) {
  RegistryHive hive(kRoot);
  EXPECT_TRUE(hive.Create("Software\\Velmar\\POS"));
  EXPECT_FALSE(hive.Create("SOFTWARE\\VELMAR\\pos"));
  ASSERT_NE(hive.Find("software\\velmar"), nullptr);
  EXPECT_EQ(hive.Find("SOFTWARE\\VELMAR")->path, "Software\\Velmar");
  hive.Create("Software\\Other");
  // Subkeys are listed in case-folded order and only one level deep, so "" lists Software alone.
  EXPECT_EQ(hive.SubKeyNames("software"), (std::vector<std::string>{"Other", "Velmar"}));
  EXPECT_EQ(hive.SubKeyNames(""), (std::vector<std::string>{"Software"}));
  hive.Erase("SOFTWARE\\velmar");
  EXPECT_EQ(hive.Find("Software\\Velmar\\POS"), nullptr);
  EXPECT_NE(hive.Find("Software\\Other"), nullptr);
}

// "A\\BC" starts with the text "A\\B", so Erase has to match whole path components for it to
// survive.
TEST(RegistryHive, EraseDoesNotTouchSiblingsSharingAPrefix) {
  RegistryHive hive(kRoot);
  hive.Create("A\\B");
  hive.Create("A\\BC");
  hive.Erase("A\\B");
  EXPECT_EQ(hive.Find("A\\B"), nullptr);
  EXPECT_NE(hive.Find("A\\BC"), nullptr);
}

}  // namespace
