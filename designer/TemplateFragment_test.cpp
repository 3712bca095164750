#include "designer/TemplateFragment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "designer/ModelList.h"
#include "designer/SampleReceipt.h"

namespace {

using TemplateFragment::Chooser;

// The user's answers to "Select type" and "Select length type"; each
// dialog asked counts.
class Answers : public Chooser {
 public:
  Answers(std::optional<int> type, std::optional<bool> fixed) : type_(type), fixed_(fixed) {}
  std::optional<int> ChooseType() override {
    ++asked_type;
    return type_;
  }
  std::optional<bool> ChooseFixedLength() override {
    ++asked_length;
    return fixed_;
  }
  int asked_type = 0;
  int asked_length = 0;

 private:
  std::optional<int> type_;
  std::optional<bool> fixed_;
};

TEST(TemplateFragmentTest, ColumnNameDrop) {
  struct Case {
    std::optional<int> type;
    std::optional<bool> fixed;
    size_t selection;
    std::optional<std::string> fragment;
    int asked_length;
  };
  const Case cases[] = {
      {0, true, 5, "(?P<NAME>.{5})", 1},
      {1, false, 5, "(?P<NAME>[%number%]+)", 1},
      {2, true, 0, "(?P<NAME>[%char%]{0})", 1},
      {2, true, 42, "(?P<NAME>[%char%]{42})", 1},
      {std::nullopt, true, 5, std::nullopt, 0},  // "Select type" closed: no second dialog
      {1, std::nullopt, 5, std::nullopt, 1},     // "Select length type" closed
  };
  for (const Case& c : cases) {
    Answers answers(c.type, c.fixed);
    EXPECT_EQ(TemplateFragment::FieldFragment("NAME", c.selection, answers), c.fragment);
    EXPECT_EQ(answers.asked_type, 1);
    EXPECT_EQ(answers.asked_length, c.asked_length);
  }
}

TEST(TemplateFragmentTest, PrimitiveDropAsksOnlyTheLengthType) {
  struct Case {
    const char* primitive;
    std::optional<bool> fixed;
    size_t selection;
    std::optional<std::string> fragment;
  };
  const Case cases[] = {
      {"[%char%]", true, 0, "[%char%]{0}"},
      {"[%number%]", false, 3, "[%number%]+"},
      {".", true, 7, ".{7}"},
      {".", std::nullopt, 7, std::nullopt},
  };
  for (const Case& c : cases) {
    Answers answers(1, c.fixed);
    EXPECT_EQ(TemplateFragment::PrimitiveFragment(c.primitive, c.selection, answers), c.fragment);
    EXPECT_EQ(answers.asked_type, 0);
  }
}

TEST(TemplateFragmentTest, TypeIndexPicksThePrimitive) {
  EXPECT_EQ(TemplateFragment::PrimitiveOfType(0), ".");
  EXPECT_EQ(TemplateFragment::PrimitiveOfType(1), "[%number%]");
  EXPECT_EQ(TemplateFragment::PrimitiveOfType(2), "[%char%]");
  EXPECT_EQ(TemplateFragment::PrimitiveOfType(-1), "");
}

TEST(TemplateFragmentTest, MarkOffersACountedRepeatOfOneByteOnly) {
  struct Case {
    std::string selection;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"--------", "-{8}"},
      {"***", "\\*{3}"},
      {"aaa", "a{3}"},
      {"a", "a{1}"},
      {"aab", std::nullopt},
      {"", std::nullopt},
      {"\xC0\xC0", "\xC0{2}"},
      {"\r\n", std::nullopt},
      {std::string(1000, ' '), " {1000}"},
  };
  for (const Case& c : cases) EXPECT_EQ(TemplateFragment::MarkRun(c.selection), c.text) << c.selection;
}

TEST(ModelListTest, ItemsAndSupportedPosText) {
  const auto items = ModelList::Items();
  ASSERT_EQ(items.size(), 46u);
  EXPECT_EQ(items[0], "[0] Default");
  EXPECT_EQ(items[1], "[1] DOS->WIN");
  EXPECT_EQ(items[45], "[45] P-Lumen");
  const std::string text = ModelList::SupportedPosText();
  EXPECT_EQ(text.substr(0, 9), "Default\r\n");
  EXPECT_EQ(text.substr(text.size() - 9), "P-Lumen\r\n");
}

TEST(SampleReceiptTest, TwentySevenLinesOfFortyBytes) {
  const std::string& text = SampleReceipt::Text();
  int lines = 0;
  for (size_t pos = 0; pos < text.size(); ++lines) {
    const size_t end = text.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const size_t length = end - pos;
    EXPECT_EQ(length, (lines == 2 || lines == 5) ? 0u : 40u) << "line " << lines + 1;
    pos = end + 2;
  }
  EXPECT_EQ(lines, SampleReceipt::kLineCount);
  EXPECT_EQ(text.substr(0, 4), "\xD7\xE5\xEA "); // "Чек " in 1251
}

}  // namespace
