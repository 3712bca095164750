// VRFiskTime: a time field of variable width ("Time" unless named). Valid when
// it starts with Width (6) digits, which are then kept as 12:34:56 (the
// rest is dropped); an invalid time keeps its text as read.
#ifndef POSBRIDGE_FISCAL_VRFISKTIME_H_
#define POSBRIDGE_FISCAL_VRFISKTIME_H_

#include "fiscal/VRFiskDataSome.h"

// The formatted text of a time.
struct TSS {
  std::string text;
};

template <class CharT = char, class Traits = std::char_traits<CharT>, int Width = 6>
class VRFiskTime final : public VRFiskDataSome<CharT, Traits> {
  using Base = VRFiskDataSome<CharT, Traits>;

 public:
  // `out`: the stream the field writes its element line to; null = silent.
  explicit VRFiskTime(typename Base::ostream_type* out) : Base(out, 0) {}

  typename Base::istream_type& Read(typename Base::istream_type& in) override;
  typename Base::ostream_type& Write(typename Base::ostream_type& out) const override;

 private:
  TSS m_text;
};

extern template class VRFiskTime<char, std::char_traits<char>, 6>;

#endif  // POSBRIDGE_FISCAL_VRFISKTIME_H_
