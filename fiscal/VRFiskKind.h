// VRFiskKind gives a field kind the virtual operations of VRFiskDataSome
// from what the kind defines:
//
//   template <class Source> void ReadValue(Source& in);  // sets m_value, m_valid
//   static constexpr const char* kTag;                   // its element name
//   static constexpr int kFill;  // NULs its value starts with (its width if fixed)
//
// and, for a kind whose element is written with decimals, Precision(). The
// stream read and the cursor read run the same ReadValue; the stream read
// then writes the field to its bound stream.
#ifndef POSBRIDGE_FISCAL_VRFISKKIND_H_
#define POSBRIDGE_FISCAL_VRFISKKIND_H_

#include "fiscal/VRFiskDataSome.h"

template <class Kind, class CharT, class Traits>
class VRFiskKind : public VRFiskDataSome<CharT, Traits> {
  using Base = VRFiskDataSome<CharT, Traits>;

 public:
  typename Base::istream_type& Read(typename Base::istream_type& in) final {
    StreamSource<CharT, Traits> source(in);
    self().ReadValue(source);
    return this->Done(in);
  }
  void Read(typename Base::cursor_type& in) final { self().ReadValue(in); }

  typename Base::ostream_type& Write(typename Base::ostream_type& out) const final {
    return this->WriteElement(out, Kind::kTag, self().Precision());
  }
  void AppendTo(typename Base::string_type& out) const final {
    this->AppendElement(out, Kind::kTag, self().Precision());
  }

  // Decimals of the element's value; -1 writes it as read.
  int Precision() const { return -1; }

  // Back to the state the constructor gave, but for the name and the
  // bound stream: a field object can serve one packet after another.
  void Restart() { Base::Restart(Kind::kFill); }

 protected:
  // `out`: the stream the field writes its element line to; null = silent.
  explicit VRFiskKind(typename Base::ostream_type* out) : Base(out, Kind::kFill) {}
  VRFiskKind(const VRFiskKind&) = default;
  VRFiskKind& operator=(const VRFiskKind&) = default;
  ~VRFiskKind() = default;

 private:
  Kind& self() { return static_cast<Kind&>(*this); }
  const Kind& self() const { return static_cast<const Kind&>(*this); }
};

#endif  // POSBRIDGE_FISCAL_VRFISKKIND_H_
