/*
 * Reads free text up to a stop and always marks it valid, even when nothing was read.
 */
#include "fiscal/VRFiskRandom.h"

template <class CharT, class Traits, int Width>
auto VRFiskRandom<CharT, Traits, Width>::Read(typename Base::istream_type& in) ->
    typename Base::istream_type& {
  const CharT blank(' ');
  this->ReadVariable(in, [blank](const auto& value, CharT c) {
    // A blank is dropped only when the value already holds two or more characters and ends in a
    // blank. So "   A   B" keeps its first two blanks, then collapses the later run: "  A B".
    return !(c == blank && value.size() >= 2 && value.back() == blank);
  });
  this->m_valid = true;
  return this->Done(in);
}

template <class CharT, class Traits, int Width>
auto VRFiskRandom<CharT, Traits, Width>::Write(typename Base::ostream_type& out) const ->
    typename Base::ostream_type& {
  return this->WriteElement(out, "Customtext", -1);
}

template class VRFiskRandom<char, std::char_traits<char>, 0>;
