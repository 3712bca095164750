/*
 * Reads a time field's text and writes it back as a Time element; built only for char with six
 * digits.
 */
#include "fiscal/VRFiskTime.h"

template <class CharT, class Traits, int Width>
auto VRFiskTime<CharT, Traits, Width>::Read(typename Base::istream_type& in) ->
    typename Base::istream_type& {
  // The predicate accepts every character, so none is filtered out while reading.
  this->ReadVariable(in, [](const auto&, CharT) { return true; });
  this->m_valid = this->FormatPairs(Width, CharT(':'));
  // The stored text changes only when the digits formed valid pairs.
  if (this->m_valid) m_text.text = this->m_value;
  return this->Done(in);
}

template <class CharT, class Traits, int Width>
auto VRFiskTime<CharT, Traits, Width>::Write(typename Base::ostream_type& out) const ->
    typename Base::ostream_type& {
  return this->WriteElement(out, "Time", -1);
}

template class VRFiskTime<char, std::char_traits<char>, 6>;
