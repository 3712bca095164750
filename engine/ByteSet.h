// ByteSet: a set of byte values, built at compile time; one look-up per test.
#ifndef POSBRIDGE_ENGINE_BYTESET_H_
#define POSBRIDGE_ENGINE_BYTESET_H_

#include <array>
#include <initializer_list>

class ByteSet {
 public:
  constexpr ByteSet(std::initializer_list<unsigned char> bytes) : has_{} {
    for (unsigned char c : bytes) has_[c] = true;
  }

  // Every byte value except `bytes`.
  static constexpr ByteSet AllBut(std::initializer_list<unsigned char> bytes) {
    ByteSet set{};
    set.has_.fill(true);
    for (unsigned char c : bytes) set.has_[c] = false;
    return set;
  }

  // This set and the byte c.
  constexpr ByteSet With(unsigned char c) const {
    ByteSet set = *this;
    set.has_[c] = true;
    return set;
  }

  // The bytes of this set that are not in `other`.
  constexpr ByteSet Without(const ByteSet& other) const {
    ByteSet set = *this;
    for (int c = 0; c < 256; ++c) set.has_[c] = has_[c] && !other.has_[c];
    return set;
  }

  constexpr bool Has(unsigned char c) const { return has_[c]; }

 private:
  std::array<bool, 256> has_;
};

#endif  // POSBRIDGE_ENGINE_BYTESET_H_
