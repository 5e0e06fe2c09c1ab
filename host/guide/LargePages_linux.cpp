/*
 * Asks Linux to back a memory range with huge pages, advising only the whole pages that lie inside
 * it.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "guide/LargePages.h"

namespace tavio::guide {

void LargePages::prefer(void* data, std::size_t bytes) {
  static const auto pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds inward: with 4096-byte pages, begin 0x1001 and 0x3000 bytes give first 0x2000 and last
  // 0x4000.
  const std::uintptr_t first = (begin + pageBytes - 1) & ~(pageBytes - 1);
  const std::uintptr_t last = (begin + bytes) & ~(pageBytes - 1);
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace tavio::guide
