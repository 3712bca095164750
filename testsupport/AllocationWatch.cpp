/*
 * The watch object and the replaced operator new share these globals. The constructor sets the
 * count and threshold before switching watching on.
 */
#include "testsupport/AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_watching{false};
std::atomic<size_t> g_refuseFrom{SIZE_MAX};
std::atomic<size_t> g_allocated{0};

}  // namespace

namespace testsupport {

AllocationWatch::AllocationWatch(size_t refuseFrom) {
  g_allocated = 0;
  g_refuseFrom = refuseFrom;
  g_watching = true;
}

AllocationWatch::~AllocationWatch() { g_watching = false; }

size_t AllocationWatch::Allocated() const { return g_allocated; }

}  // namespace testsupport

// The array forms and the nothrow forms of the library call these.
void* operator new(size_t size) {
  if (g_watching.load(std::memory_order_relaxed)) {
    // A refused request is not counted. With the default SIZE_MAX, only a request of exactly
    // SIZE_MAX bytes is refused.
    if (size >= g_refuseFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
    g_allocated.fetch_add(size, std::memory_order_relaxed);
  }
  // malloc(0) may return null, so a zero-byte request asks for one byte.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, size_t) noexcept { std::free(block); }
