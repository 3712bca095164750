/*
 * Case-insensitive find and replace on byte strings. Copies of the text and the pattern are
 * upper-cased and searched, and the offsets found there are used on the original bytes, because
 * upper-casing in place keeps every byte's position.
 */
#include "designer/ByteSearch.h"

#include "platform/text/CodePages.h"

namespace ByteSearch {

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  CharUpperBuffA(upper.data(), static_cast<unsigned long>(upper.size()));
  return upper;
}

}  // namespace

std::optional<size_t> FindNoCase(std::string_view text, std::string_view find) {
  if (find.empty()) return std::nullopt;
  const size_t at = Upper(text).find(Upper(find));
  if (at == std::string::npos) return std::nullopt;
  return at;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view find,
                             std::string_view replacement) {
  if (find.empty()) return std::string(text);
  const std::string upper_text = Upper(text);
  const std::string upper_find = Upper(find);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at; (at = upper_text.find(upper_find, from)) != std::string::npos;
       from = at + find.size()) {
    out.append(text.substr(from, at - from));
    out.append(replacement);
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace ByteSearch
