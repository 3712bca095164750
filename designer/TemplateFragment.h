// The pieces of receipt template text the designer puts in place of a
// selection of sample text: a named parameter dropped from the column list,
// a primitive dropped from the primitive list, and a counted repeat of one
// byte ("Mark").
#ifndef POSBRIDGE_DESIGNER_TEMPLATEFRAGMENT_H_
#define POSBRIDGE_DESIGNER_TEMPLATEFRAGMENT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace TemplateFragment {

// The three primitives of the list under "Regular expression primitives:",
// in its sorted order.
inline constexpr const char* kPrimitives[] = {".", "[%char%]", "[%number%]"};

// The items of "Select type", in their order; the index picks the primitive.
inline constexpr const char* kTypeItems[] = {
    ". ( any symbol)", "[%number%]  ( only numbers )", "[%char%] ( numbers and chars )"};

// The primitive of a "Select type" index: 0 ".", 1 "[%number%]", 2 "[%char%]";
// empty for any other index.
std::string PrimitiveOfType(int typeIndex);

// What the user chose in the two dialogs of a drop; nullopt is a dialog
// closed without OK.
class Chooser {
 public:
  virtual ~Chooser() = default;
  // "Select type": the index of the chosen item.
  virtual std::optional<int> ChooseType() = 0;
  // "Select length type": true for "Fixed length", false for "No length".
  virtual std::optional<bool> ChooseFixedLength() = 0;
};

// A column name dropped on the text: "(?P<" NAME ">" primitive, then "+)"
// or "{" length "})". Asks for the type, then the length type; nullopt when
// either dialog gives no OK.
std::optional<std::string> FieldFragment(std::string_view name, size_t selectionLength,
                                         Chooser& chooser);

// A primitive dropped on the text: the primitive, then "+" or "{" length
// "}". Asks for the length type only.
std::optional<std::string> PrimitiveFragment(std::string_view primitive, size_t selectionLength,
                                             Chooser& chooser);

// "Mark": for a selection of one byte repeated (at least once), that byte,
// "{", the count and "}", with "\" before a "*"; nullopt for an empty
// selection or one of different bytes, where "Mark" is not offered.
std::optional<std::string> MarkRun(std::string_view selection);

}  // namespace TemplateFragment

#endif  // POSBRIDGE_DESIGNER_TEMPLATEFRAGMENT_H_
