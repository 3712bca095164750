// MappedArray is a growable array of trivially copyable values kept in
// memory pages mapped for it alone. Growing moves the pages to a larger
// range of addresses instead of copying the values, so an array grows in
// time proportional to what is added, however large it already is (a
// std::string or std::vector copies everything it holds each time it grows,
// and touches as much fresh memory again). Pages are given back when the
// array is cleared or destroyed. Throws std::bad_alloc when the system has
// no memory to map.
#ifndef POSBRIDGE_PLATFORM_MEMO_MAPPEDARRAY_H_
#define POSBRIDGE_PLATFORM_MEMO_MAPPEDARRAY_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace MappedPages {
// Maps bytes (a multiple of PageSize()) of zeroed memory.
void* Map(size_t bytes);
// Moves a mapping of old_bytes to one of new_bytes, keeping its contents.
void* Remap(void* pages, size_t old_bytes, size_t new_bytes);
void Unmap(void* pages, size_t bytes);
size_t PageSize();
}  // namespace MappedPages

template <typename T>
class MappedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  MappedArray() = default;
  ~MappedArray() { clear(); }
  MappedArray(const MappedArray&) = delete;
  MappedArray& operator=(const MappedArray&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

  // Empties the array and gives its pages back.
  void clear() {
    if (data_ != nullptr) MappedPages::Unmap(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
  }

  void push_back(T value) { Replace(size_, 0, &value, 1); }

  // Replaces count values at pos with the n values at values, which must not
  // lie in this array.
  void Replace(size_t pos, size_t count, const T* values, size_t n) {
    const size_t tail = size_ - pos - count;
    if (n > count) Reserve(size_ - count + n);
    if (n != count && tail != 0) std::memmove(data_ + pos + n, data_ + pos + count, tail * sizeof(T));
    if (n != 0) std::memcpy(data_ + pos, values, n * sizeof(T));
    size_ = size_ - count + n;
  }

  // Room for n values without growing again.
  void Reserve(size_t n) {
    if (n <= capacity_) return;
    const size_t page = MappedPages::PageSize();
    size_t bytes = std::max(n, 2 * capacity_) * sizeof(T);
    bytes = (bytes + page - 1) / page * page;
    void* pages = data_ == nullptr ? MappedPages::Map(bytes)
                                   : MappedPages::Remap(data_, capacity_ * sizeof(T), bytes);
    data_ = static_cast<T*>(pages);
    capacity_ = bytes / sizeof(T);
  }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

#endif  // POSBRIDGE_PLATFORM_MEMO_MAPPEDARRAY_H_
