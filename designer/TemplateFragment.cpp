/*
 * Builds the template text that a drop or a Mark puts in place of a selection. FieldFragment wraps
 * a primitive in a named group, PrimitiveFragment repeats a primitive, and MarkRun counts one
 * repeated byte. The first two ask the Chooser in a fixed order and stop at the first dialog
 * closed without OK. Count writes every length as "{n}".
 */
#include "designer/TemplateFragment.h"

#include <algorithm>

namespace TemplateFragment {

namespace {

std::string Count(size_t n) { return "{" + std::to_string(n) + "}"; }

}  // namespace

std::string PrimitiveOfType(int typeIndex) {
  switch (typeIndex) {
    case 0:
      return ".";
    case 1:
      return "[%number%]";
    case 2:
      return "[%char%]";
    default:
      return "";
  }
}

std::optional<std::string> FieldFragment(std::string_view name, size_t selectionLength,
                                         Chooser& chooser) {
  std::string text = "(?P<" + std::string(name) + ">";
  const std::optional<int> type = chooser.ChooseType();
  // Closing the type dialog ends the drop before the length dialog is shown.
  if (!type) return std::nullopt;
  text += PrimitiveOfType(*type);
  const std::optional<bool> fixed = chooser.ChooseFixedLength();
  if (!fixed) return std::nullopt;
  // For example, name Sum, type 1, Fixed and a 7-byte selection give "(?P<Sum>[%number%]{7})".
  // With No length, the same drop gives "(?P<Sum>[%number%]+)".
  text += *fixed ? Count(selectionLength) + ")" : "+)";
  return text;
}

std::optional<std::string> PrimitiveFragment(std::string_view primitive, size_t selectionLength,
                                             Chooser& chooser) {
  const std::optional<bool> fixed = chooser.ChooseFixedLength();
  if (!fixed) return std::nullopt;
  return std::string(primitive) + (*fixed ? Count(selectionLength) : "+");
}

std::optional<std::string> MarkRun(std::string_view selection) {
  if (selection.empty()) return std::nullopt;
  const char c = selection.front();
  if (std::any_of(selection.begin(), selection.end(), [c](char b) { return b != c; })) {
    return std::nullopt;
  }
  // Only '*' gets a backslash. For example, "***" gives "\*{3}".
  std::string text = c == '*' ? "\\*" : std::string(1, c);
  return text + Count(selection.size());
}

}  // namespace TemplateFragment
