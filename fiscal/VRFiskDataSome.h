// VRFiskDataSome is one field of a fiscal-register request packet
// (FiskPacket): it knows how to read itself from the packet, whether what it
// read is valid, and how to write itself as one TransactionBlock element
// line, "  <Tag>value</Tag>\r\n".
//
// A field reads from a standard input stream (Read(istream&)) or, the same
// way, from a FiskCursor over the packet's bytes (Read(cursor&)). A field
// bound to an output stream writes its element line to it as soon as it has
// been read from a stream, valid or not, so a block's lines come out in wire
// order; a field without an output stream (null) reads silently. A cursor
// read writes nothing: the caller appends the line (AppendTo) to its block.
//
// Reading never throws and never reads past the packet: a short read shows
// only as IsValid() false. Once the packet has run out, every later field of
// the packet reads nothing.
//
// The kinds (VRFiskNumber, VRFiskRandom, VRFiskTime, VRFiskDate, VRFiskPswd,
// VRFiskId, VRFiskCommand) are class templates over the character type, its
// traits and a width, built on VRFiskKind; only the instantiations over char
// exist. A field is held by value as its concrete kind, never deleted
// through this base.
#ifndef POSBRIDGE_FISCAL_VRFISKDATASOME_H_
#define POSBRIDGE_FISCAL_VRFISKDATASOME_H_

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/ControlBytes.h"
#include "fiscal/FiskCursor.h"

template <class CharT = char, class Traits = std::char_traits<CharT>>
class VRFiskDataSome {
 public:
  using istream_type = std::basic_istream<CharT, Traits>;
  using ostream_type = std::basic_ostream<CharT, Traits>;
  using string_type = std::basic_string<CharT, Traits>;
  using view_type = std::basic_string_view<CharT, Traits>;
  using cursor_type = FiskCursor<CharT, Traits>;

  // The separator between the fields of a packet (FS) and the byte that
  // ends the fields (ETX).
  static constexpr CharT kSeparator = static_cast<CharT>(0x1C);
  static constexpr CharT kEnd = static_cast<CharT>(ctl::kEtx);

  // Reads the field, then writes it to the bound output stream, if any.
  virtual istream_type& Read(istream_type& in) = 0;
  // Writes the field's element line under the kind's own name (or m_name).
  virtual ostream_type& Write(ostream_type& out) const = 0;
  // The result of the last read.
  virtual bool IsValid() const { return m_valid; }
  // Reads the field from the cursor, as Read(istream&) does, writing
  // nothing.
  virtual void Read(cursor_type& in) = 0;
  // Appends the element line that Write writes.
  virtual void AppendTo(string_type& out) const = 0;

  // The element name to write instead of the kind's own; empty = own.
  void SetName(view_type name) { m_name.assign(name); }
  // The field's text as read (or as formatted, for a valid date or time).
  const string_type& Value() const { return m_value; }

 protected:
  // `width` NUL characters pre-fill the value (the fixed-width kinds read
  // over them); the variable-width kinds pass 0.
  VRFiskDataSome(ostream_type* out, int width)
      : m_out(out), m_value(static_cast<size_t>(width), CharT()) {}
  VRFiskDataSome(const VRFiskDataSome&) = default;
  VRFiskDataSome& operator=(const VRFiskDataSome&) = default;
  ~VRFiskDataSome() = default;

  // Writes "  <tag>value</tag>\r\n"; m_name replaces tag when set. The
  // value: for the tag FunctionNumber the text read as hexadecimal and
  // written in decimal; else with `precision` >= 0 the text read as a
  // decimal number and written with that many decimals; else the text up
  // to its first NUL, unescaped.
  ostream_type& WriteElement(ostream_type& out, view_type tag, int precision) const;
  // The same line appended to `out`.
  void AppendElement(string_type& out, view_type tag, int precision) const;

  // Takes the next character of a variable-width field into c. False at a
  // stop: before an ETX (left in the packet), at the end of the packet, or
  // at an FS (consumed).
  template <class Source>
  static bool NextChar(Source& in, CharT& c) {
    const typename Traits::int_type next = in.Peek();
    if (Traits::eq_int_type(next, Traits::eof())) return false;
    if (Traits::to_char_type(next) == kEnd) return false;
    return in.Get(c) && c != kSeparator;
  }

  // Reads up to `width` characters over the pre-filled value, whatever they
  // are; returns how many were read.
  template <class Source>
  size_t ReadFixed(Source& in, size_t width) {
    return in.Read(m_value.data(), width < m_value.size() ? width : m_value.size());
  }

  // Empties the value, then takes characters up to a stop, appending each
  // one for which keep(m_value, c) holds.
  template <class Source, class Keep>
  void ReadVariable(Source& in, Keep keep) {
    m_value.clear();
    CharT c;
    while (NextChar(in, c)) {
      if (keep(m_value, c)) m_value += c;
    }
  }

  // For dates and times: valid when the value starts with `digits` decimal
  // digits; those are then kept as pairs joined by `separator`.
  bool FormatPairs(int digits, CharT separator);

  // Ends every stream read: writes the field to the bound stream.
  istream_type& Done(istream_type& in) {
    if (m_out != nullptr) Write(*m_out);
    return in;
  }

  // Back to the state of a newly made field of `width`: invalid, the value
  // `width` NULs. The name is kept.
  void Restart(int width) {
    m_valid = false;
    m_value.assign(static_cast<size_t>(width), CharT());
  }

  ostream_type* m_out;
  bool m_valid = false;
  string_type m_value;
  string_type m_name;
};

// Reads `field` from `in` (and writes its element line when it is bound).
template <class CharT, class Traits>
std::basic_istream<CharT, Traits>& operator>>(std::basic_istream<CharT, Traits>& in,
                                              VRFiskDataSome<CharT, Traits>& field) {
  return field.Read(in);
}

// Folds the field's validity into `valid`: a false flag stays false and the
// field is then not asked.
template <class CharT, class Traits>
bool& operator&=(bool& valid, const VRFiskDataSome<CharT, Traits>& field) {
  if (valid) valid = field.IsValid();
  return valid;
}

// Writes the field's element line once more.
template <class CharT, class Traits>
std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& out,
                                              const VRFiskDataSome<CharT, Traits>& field) {
  return field.Write(out);
}

// Writes `text` into `buffer` with `separator` before every character at an
// even index other than 0 ("123456" -> "12:34:56"), at most maxLength
// characters. The caller passes a zero-filled buffer of maxLength + 1 bytes.
void InsertSeparators(std::string_view text, char* buffer, int maxLength, char separator);

extern template class VRFiskDataSome<char, std::char_traits<char>>;

#endif  // POSBRIDGE_FISCAL_VRFISKDATASOME_H_
