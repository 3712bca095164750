/*
 * Tests the designer's fragment builders, model list and sample receipt through their public
 * functions. Answers plays the two dialogs a drop can raise: it returns the answers it was built
 * with and counts how often each dialog is asked. The tests can then check both the fragment
 * produced and which dialogs were shown. FieldFragment asks the type and then the length kind.
 * PrimitiveFragment asks only the length kind. A nullopt answer, a closed dialog, yields no
 * fragment.
 */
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
  // Either answer may be nullopt, which the cases below use for a dialog closed without a choice.
  Answers(std::optional<int> type, std::optional<bool> fixed) : type_(type), fixed_(fixed) {}
  std::optional<int> ChooseType() override {
    ++asked_type;
    return type_;
  }
  std::optional<bool> ChooseFixedLength() override {
    ++asked_length;
    return fixed_;
  }
  // The counters are public so each test can read them after the call. A fresh Answers per case
  // keeps counts from carrying over between cases.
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
    // The size of the dropped selection: with a fixed length it becomes the {n} count, and with a
    // variable length it is ignored in favour of "+".
    size_t selection;
    std::optional<std::string> fragment;
    // How often "Select length type" must have been asked: 0 when the type dialog was closed,
    // since the second dialog is then never shown.
    int asked_length;
  };
  // Worked case: type 2, fixed length, selection 42 gives the type-2 primitive followed by {42}.
  // Type 1 with variable length gives the type-1 primitive followed by "+", whatever the
  // selection.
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
    // Whatever the answers, the type dialog is asked exactly once per drop.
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
    // The type answer 1 is never read here: asked_type must stay 0.
    Answers answers(1, c.fixed);
    EXPECT_EQ(TemplateFragment::PrimitiveFragment(c.primitive, c.selection, answers), c.fragment);
    EXPECT_EQ(answers.asked_type, 0);
  }
}

TEST(TemplateFragmentTest, TypeIndexPicksThePrimitive) {
  // Indices 0, 1 and 2 map to the three primitives the drop cases use; an index outside them, such
  // as -1, gives an empty string.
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
  // A run is offered only when the whole selection is one byte repeated; mixed bytes, an empty
  // selection or CR LF give nullopt. A pattern-special byte is escaped ("***" gives "\*{3}"), a
  // single byte still gets {1}, a non-ASCII byte counts as one byte, and a count may pass three
  // digits.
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
  // Streaming the selection names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(TemplateFragment::MarkRun(c.selection), c.text) << c.selection;
}

TEST(ModelListTest, ItemsAndSupportedPosText) {
  const auto items = ModelList::Items();
  // Forty-six models, each shown as "[index] name" for indices 0 to 45. SupportedPosText lists the
  // bare names, each followed by CR LF; "Default\r\n" and "P-Lumen\r\n" are both 9 bytes, hence
  // the 9-byte slices.
  ASSERT_EQ(items.size(), 46u);
  EXPECT_EQ(items[0], "[0] Default");
  EXPECT_EQ(items[1], "[1] DOS->WIN");
  EXPECT_EQ(items[45], "[45] P-Lumen");
  const std::string text = ModelList::SupportedPosText();
  EXPECT_EQ(text.substr(0, 9), "Default\r\n");
  EXPECT_EQ(text.substr(text.size() - 9), "P-Lumen\r\n");
}

// The sample receipt, byte for byte in Windows-1251: 27 lines, all but the
// empty third and sixth 40 characters wide, each ending in CR LF.
TEST(SampleReceiptTest, TwentySevenLinesInWindows1251) {
  const std::string expected =
      "\xD7\xE5\xEA #       \xD1\xF2\xEE\xEB #    3      \xC3\xEE\xF1\xF2\xE5\xE9   3 \r\n"  // Чек #       Стол #    3      Гостей   3
      "11/10/2004 \xCE\xF2\xEA\xF0\xFB\xF2 17:37   \xC7\xE0\xEA\xF0\xFB\xF2        \r\n"  // 11/10/2004 Открыт 17:37   Закрыт
      "\r\n"
      "\xCA\xE0\xF1\xF1\xE8\xF0:                                 \r\n"  // Кассир:
      "\xCE\xF4\xE8\xF6\xE8\xE0\xED\xF2: \xC7\xF3\xE5\xE2 \xC0\xF0\xEA\xE0\xE4\xE8\xE9                  \r\n"  // Официант: Зуев Аркадий
      "\r\n"
      "\xC1\xEB\xFE\xE4\xEE                   \xCA\xEE\xEB-\xE2\xEE    \xD1\xF3\xEC\xEC\xE0 \r\n"  // Блюдо                   Кол-во    Сумма
      "----------------------------------------\r\n"
      "Amaretto di Saronno      1.0      100.00\r\n"
      "\xDF\xE3\xED\xE5\xED\xEE\xEA \xED\xE0 \xEA\xEE\xF1\xF2\xEE\xF7\xEA\xE5      1.0      600.00\r\n"  // Ягненок на косточке      1.0      600.00
      "Port Fine White          1.0      140.00\r\n"
      "\xD4\xF0\xE0\xED\xF6\xF3\xE7\xF1\xEA\xE8\xE9 \xEB\xF3\xEA\xEE\xE2\xFB\xE9 \xF1\xF3\xEF  1.0      120.00\r\n"  // Французский луковый суп  1.0      120.00
      "\xD2\xE8\xE3\xF0\xEE\xE2\xFB\xE5 \xEA\xF0\xE5\xE2\xE5\xF2\xEA\xE8        1.0      600.00\r\n"  // Тигровые креветки        1.0      600.00
      "\xD4\xE8\xEB\xE5 \xF1\xF3\xE4\xE0\xEA\xE0 \xF1 \xF8\xE0\xF4\xF0\xE0\xED\xEE\xEC   1.0      480.00\r\n"  // Филе судака с шафраном   1.0      480.00
      "\xD1\xE0\xEB\xE0\xF2 \xE8\xE7 \xF1\xE2\xE5\xE6\xE8\xF5 \xF4\xF0\xF3\xEA\xF2\xEE\xE2  1.0      160.00\r\n"  // Салат из свежих фруктов  1.0      160.00
      "\xD8\xEE\xEA\xEE\xEB\xE0\xE4\xED\xEE\xE5 \xEF\xE0\xF0\xF4\xE5         1.0      160.00\r\n"  // Шоколадное парфе         1.0      160.00
      "----------------------------------------\r\n"
      "                    \xC2\xF1\xE5\xE3\xEE:       2360.00\r\n"  //                     Всего:       2360.00
      "----------------------------------------\r\n"
      "\xC1\xEB\xFE\xE4\xE0 50%                       -1060.00\r\n"  // Блюда 50%                       -1060.00
      "----------------------------------------\r\n"
      "           \xC8\xF2\xEE\xE3\xEE \xEA \xEE\xEF\xEB\xE0\xF2\xE5:       1300.00\r\n"  //            Итого к оплате:       1300.00
      "----------------------------------------\r\n"
      "\xD0\xF3\xE1\xEB\xE8                            1300.00\r\n"  // Рубли                            1300.00
      "----------------------------------------\r\n"
      "\xC2\xEE\xE7\xED\xE0\xE3\xF0\xE0\xE6\xE4\xE5\xED\xE8\xE5 \xEE\xF4\xE8\xF6\xE8\xE0\xED\xF2\xF3 \xEF\xF0\xE8\xE2\xE5\xF2\xF1\xF2\xE2\xF3\xE5\xF2\xF1\xFF \r\n"  // Вознаграждение официанту приветствуется
      " \xED\xEE \xE2\xF1\xE5\xE3\xE4\xE0 \xEE\xF1\xF2\xE0\xE5\xF2\xF1\xFF \xED\xE0 \xC2\xE0\xF8\xE5 \xF3\xF1\xEC\xEE\xF2\xF0\xE5\xED\xE8\xE5. \r\n";  //  но всегда остается на Ваше усмотрение.
  // Checks the literal itself before comparing: 25 lines of 40 bytes plus 27 CR LF pairs make 1000
  // + 54 = 1054 bytes.
  ASSERT_EQ(expected.size(), 25u * 40 + 27 * 2);
  EXPECT_EQ(SampleReceipt::Text(), expected);
}

}  // namespace
