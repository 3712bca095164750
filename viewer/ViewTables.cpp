/*
 * Text helpers that the view configuration and its rendering share: trimming, a saturating number
 * reader, title-run comparison by content, and the padding and case change of a text format. None
 * of them keeps state.
 */
#include "viewer/ViewTables.h"

#include <algorithm>
#include <climits>

#include "platform/text/CodePages.h"

// Empty or all-white text gives an empty view; '  ab \t' gives 'ab'.
std::string_view TrimWhiteSpace(std::string_view text) {
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) + 1 - first);
}

int Atol(std::string_view text) {
  size_t i = std::min(text.find_first_not_of(kWhiteSpace), text.size());
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap at INT_MAX + 1 keeps value * 10 from overflowing and lets -2147483648 reach INT_MIN.
    // For example, 99999999999 caps at 2147483648 and then clamps to INT_MAX.
    value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL + INT_MAX);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

bool TitleRun::operator==(const TitleRun& other) const {
  if (repeat != other.repeat) return false;
  // The same pointer, both null included, is equal; a single null is not.
  if (lines == other.lines) return true;
  return lines != nullptr && other.lines != nullptr && *lines == *other.lines;
}

std::string TextFormat::Apply(std::string_view value) const {
  std::string text(value);
  // Padding uses width capped at kMaxPadding, while left alignment cuts at the full width.
  // Centering puts the odd blank first, so 2 bytes at width 7 get 3 blanks before and 2 after.
  const size_t pad = width < 0 ? 0 : static_cast<size_t>(std::min(width, kMaxPadding));
  switch (align) {
    case ALIGN_LEFT:
      if (text.size() < pad) {
        text.append(pad - text.size(), ' ');
      } else if (width >= 0 && text.size() > static_cast<size_t>(width)) {
        text.resize(static_cast<size_t>(width));
      }
      break;
    case ALIGN_RIGHT:
      if (text.size() < pad) text.insert(0, pad - text.size(), ' ');
      break;
    case ALIGN_CENTER:
      if (text.size() < pad) {
        const size_t surplus = pad - text.size();
        text.insert(0, surplus - surplus / 2, ' ');
        text.append(surplus / 2, ' ');
      }
      break;
    default:
      break;
  }
  if (letterCase == CASE_UPPER) {
    CharUpperBuffA(text.data(), static_cast<unsigned long>(text.size()));
  } else if (letterCase == CASE_LOWER) {
    CharLowerBuffA(text.data(), static_cast<unsigned long>(text.size()));
  }
  return text;
}
