#include "platform/memo/MappedArray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace {

// From this size on, a mapping asks for huge pages: filling it then takes
// one fault per 2 MiB instead of one per 4 KiB page, which is most of the
// time a large text takes to load. Smaller ones stay on small pages, so a
// short text holds little memory.
constexpr size_t kHugePageBytes = 2u << 20;

void* Advise(void* pages, size_t bytes) {
  if (bytes >= kHugePageBytes) madvise(pages, bytes, MADV_HUGEPAGE);  // a hint: failure is harmless
  return pages;
}

}  // namespace

namespace MappedPages {

void* Map(size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return Advise(pages, bytes);
}

void* Remap(void* pages, size_t old_bytes, size_t new_bytes) {
  void* moved = mremap(pages, old_bytes, new_bytes, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  return Advise(moved, new_bytes);
}

void Unmap(void* pages, size_t bytes) { munmap(pages, bytes); }

size_t PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace MappedPages
