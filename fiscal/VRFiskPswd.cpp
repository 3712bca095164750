/*
 * Reads exactly Width characters of any value over the NUL fill, valid only when all of them
 * arrived, then writes the element line to the bound stream.
 */
#include "fiscal/VRFiskPswd.h"

template <class CharT, class Traits, int Width>
auto VRFiskPswd<CharT, Traits, Width>::Read(typename Base::istream_type& in) ->
    typename Base::istream_type& {
  this->m_valid = this->ReadFixed(in, Width) == Width;
  return this->Done(in);
}

template <class CharT, class Traits, int Width>
auto VRFiskPswd<CharT, Traits, Width>::Write(typename Base::ostream_type& out) const ->
    typename Base::ostream_type& {
  return this->WriteElement(out, "Password", -1);
}

template class VRFiskPswd<char, std::char_traits<char>, 4>;
