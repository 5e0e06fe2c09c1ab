/*
 * On other platforms the huge-page hint does nothing and prefer ignores its arguments.
 */
#include "guide/LargePages.h"

namespace tavio::guide {

void LargePages::prefer(void*, std::size_t) {}

}  // namespace tavio::guide
