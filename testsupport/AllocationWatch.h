// For tests: while an AllocationWatch lives, the test program's global
// operator new counts the bytes it is asked for and refuses (throws
// std::bad_alloc) every request of `refuseFrom` bytes or more, as when
// memory runs out. The operators are replaced for the whole program that
// links AllocationWatch.cpp; with no watch alive they only allocate. One
// watch at a time.
#ifndef POSBRIDGE_TESTSUPPORT_ALLOCATIONWATCH_H_
#define POSBRIDGE_TESTSUPPORT_ALLOCATIONWATCH_H_

#include <cstddef>
#include <cstdint>

namespace testsupport {

class AllocationWatch {
 public:
  explicit AllocationWatch(size_t refuseFrom = SIZE_MAX);
  ~AllocationWatch();

  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // Bytes allocated since the watch began (freed ones included).
  size_t Allocated() const;
};

}  // namespace testsupport

#endif  // POSBRIDGE_TESTSUPPORT_ALLOCATIONWATCH_H_
