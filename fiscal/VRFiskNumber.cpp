/*
 * Reads a number up to a stop, dropping every blank, and marks it valid when any other character
 * was kept. Write passes m_precision so the text is rewritten with that many decimals.
 */
#include "fiscal/VRFiskNumber.h"

template <class CharT, class Traits, int Width>
auto VRFiskNumber<CharT, Traits, Width>::Read(typename Base::istream_type& in) ->
    typename Base::istream_type& {
  this->ReadVariable(in, [](const auto&, CharT c) { return c != CharT(' '); });
  this->m_valid = !this->m_value.empty();
  return this->Done(in);
}

template <class CharT, class Traits, int Width>
auto VRFiskNumber<CharT, Traits, Width>::Write(typename Base::ostream_type& out) const ->
    typename Base::ostream_type& {
  return this->WriteElement(out, "Numeric", m_precision);
}

template class VRFiskNumber<char, std::char_traits<char>, 0>;
