// Find and replace on the bytes of the designer's text area, without regard
// to case: both texts are upper-cased with CharUpperA (code page 1251), so
// Cyrillic letters match in either case too.
#ifndef POSBRIDGE_DESIGNER_BYTESEARCH_H_
#define POSBRIDGE_DESIGNER_BYTESEARCH_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ByteSearch {

// The offset of the first occurrence of find in text, searched from the
// start; nullopt when there is none or find is empty.
std::optional<size_t> FindNoCase(std::string_view text, std::string_view find);

// text with every occurrence of find replaced by replacement, scanning from
// the start, occurrences not overlapping; text unchanged for an empty find.
std::string ReplaceAllNoCase(std::string_view text, std::string_view find,
                             std::string_view replacement);

}  // namespace ByteSearch

#endif  // POSBRIDGE_DESIGNER_BYTESEARCH_H_
