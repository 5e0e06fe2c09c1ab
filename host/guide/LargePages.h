#pragma once

#include <cstddef>

namespace tavio::guide {

// Asks the system to back a large buffer with large pages where it can. Filling tens of
// megabytes of fresh memory otherwise costs one page fault per 4 KiB, which showed up as a
// tenth of a whole guide conversion.
class LargePages {
 public:
  // Any thread. A hint only: nothing changes where the system has no such facility.
  static void prefer(void* data, std::size_t bytes);
};

}  // namespace tavio::guide
