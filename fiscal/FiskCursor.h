// FiskCursor reads the bytes of one fiscal packet in place, front to back,
// as the packet stream of the field kinds does: a peek at the next
// character, one character taken, or a block of them. It never reads past
// the end it is given. StreamSource offers the same three steps over a
// standard input stream, so a field reads alike from either.
#ifndef POSBRIDGE_FISCAL_FISKCURSOR_H_
#define POSBRIDGE_FISCAL_FISKCURSOR_H_

#include <algorithm>
#include <cstddef>
#include <istream>
#include <string>

template <class CharT, class Traits = std::char_traits<CharT>>
class FiskCursor {
 public:
  using int_type = typename Traits::int_type;

  FiskCursor(const CharT* data, size_t size) : pos_(data), end_(data + size) {}

  // The next character, or eof at the end; nothing is taken.
  int_type Peek() const { return pos_ == end_ ? Traits::eof() : Traits::to_int_type(*pos_); }
  // Takes the next character into c; false at the end.
  bool Get(CharT& c) {
    if (pos_ == end_) return false;
    c = *pos_++;
    return true;
  }
  // Takes up to n characters into dst; returns how many it took.
  size_t Read(CharT* dst, size_t n) {
    n = std::min(n, static_cast<size_t>(end_ - pos_));
    Traits::copy(dst, pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const CharT* pos_;
  const CharT* end_;
};

template <class CharT, class Traits = std::char_traits<CharT>>
class StreamSource {
 public:
  using int_type = typename Traits::int_type;

  explicit StreamSource(std::basic_istream<CharT, Traits>& in) : in_(in) {}

  int_type Peek() { return in_.peek(); }
  bool Get(CharT& c) { return static_cast<bool>(in_.get(c)); }
  size_t Read(CharT* dst, size_t n) {
    in_.read(dst, static_cast<std::streamsize>(n));
    return static_cast<size_t>(in_.gcount());
  }

 private:
  std::basic_istream<CharT, Traits>& in_;
};

#endif  // POSBRIDGE_FISCAL_FISKCURSOR_H_
