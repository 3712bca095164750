/*
 * Both functions ask CFilter for the supported model names on each call. Items prefixes each name
 * with its zero-based index in brackets, as "[0] name"; SupportedPosText puts CR LF after each
 * name.
 */
#include "designer/ModelList.h"

#include <deque>

#include "engine/CFilter.h"

namespace ModelList {

std::vector<std::string> Items() {
  std::deque<std::string> names;
  CFilter::GetSupportedPos(names);
  std::vector<std::string> items;
  items.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    items.push_back("[" + std::to_string(i) + "] " + names[i]);
  }
  return items;
}

std::string SupportedPosText() {
  std::deque<std::string> names;
  CFilter::GetSupportedPos(names);
  std::string text;
  for (const std::string& name : names) text += name + "\r\n";
  return text;
}

}  // namespace ModelList
