/*
 * Thin wrappers over anonymous memory mappings that throw std::bad_alloc where the system refuses,
 * so callers see the same failure as from new.
 */
#include "platform/MappedArray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace MappedPages {

void* Map(size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return pages;
}

void* Remap(void* pages, size_t old_bytes, size_t new_bytes) {
  // MREMAP_MAYMOVE lets the kernel move the block, so any pointer into the old address is stale
  // afterwards.
  void* moved = mremap(pages, old_bytes, new_bytes, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED) throw std::bad_alloc();
  return moved;
}

void Unmap(void* pages, size_t bytes) { munmap(pages, bytes); }

size_t PageSize() {
  // Asked of the system once, on the first call.
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace MappedPages
