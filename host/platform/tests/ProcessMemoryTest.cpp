#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace {

// Bytes the C heap holds in mappings of their own, which go back to the system when freed.
std::size_t ownMappingBytes() { return ::mallinfo2().hblkhd; }

// A block of a few megabytes freed after a larger one has been freed (as the web engine does
// on every change of page) still goes straight back to the system, instead of staying in the
// heap once the library has raised its threshold to the larger block's size.
TEST(ProcessMemoryTest, BlocksFreedAfterALargerOneGoBackToTheSystem) {
  tavio::platform::prepareProcessMemory();
  for (const std::size_t larger : {std::size_t{4} << 20, std::size_t{24} << 20}) {
    void* first = std::malloc(larger);
    ASSERT_NE(first, nullptr);
    std::memset(first, 1, larger);
    std::free(first);

    const std::size_t before = ownMappingBytes();
    const std::size_t blockBytes = std::size_t{3} << 20;
    void* block = std::malloc(blockBytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, blockBytes);
    EXPECT_GE(ownMappingBytes(), before + blockBytes) << "after freeing " << larger << " bytes";
    std::free(block);
    EXPECT_EQ(ownMappingBytes(), before) << "after freeing " << larger << " bytes";
  }
}

TEST(ProcessMemoryTest, SmallBlocksStayInTheHeap) {
  tavio::platform::prepareProcessMemory();
  const std::size_t before = ownMappingBytes();
  void* block = std::malloc(tavio::platform::kOwnMappingBytes / 2);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ownMappingBytes(), before);
  std::free(block);
}

}  // namespace
