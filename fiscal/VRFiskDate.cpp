/*
 * Reads a date of any width up to a stop, keeping every character. It is valid when FormatPairs
 * finds Width leading digits and rewrites them as pairs joined by dots, so 311224 becomes
 * 31.12.24.
 */
#include "fiscal/VRFiskDate.h"

template <class CharT, class Traits, int Width>
auto VRFiskDate<CharT, Traits, Width>::Read(typename Base::istream_type& in) ->
    typename Base::istream_type& {
  this->ReadVariable(in, [](const auto&, CharT) { return true; });
  this->m_valid = this->FormatPairs(Width, CharT('.'));
  return this->Done(in);
}

template <class CharT, class Traits, int Width>
auto VRFiskDate<CharT, Traits, Width>::Write(typename Base::ostream_type& out) const ->
    typename Base::ostream_type& {
  return this->WriteElement(out, "Date", -1);
}

template class VRFiskDate<char, std::char_traits<char>, 6>;
