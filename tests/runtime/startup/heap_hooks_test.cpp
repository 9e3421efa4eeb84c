/*
 * Checks the hooks through which malloc gets memory, with a fake kernel recording the regions
 * asked for and deleted. The minimum region size set by _HeapInitialize() stays in force for later
 * mallocsup_morecore() calls, so each case sets it first.
 */
#include "runtime/startup/heap_hooks.h"

#include <gtest/gtest.h>

#include "tests/support/fake_kernel.h"

namespace {

// The hooks report failure with this all-ones pointer, as sbrk and mmap do, so a null check would
// miss it.
void* const kNoMemory = reinterpret_cast<void*>(-1);

TEST(HeapHooks, MorecoreAsksForAtLeastTheMinimumRegion) {
  struct Case {
    uint32_t minimum;
    intptr_t n;
    size_t asked;
  };
  // A request of 100 is raised to the minimum of 16384, while 20000 is above it and passes
  // unchanged.
  const Case cases[] = {
      {16384, 100, 16384}, {16384, 20000, 20000}, {16384, 16384, 16384}, {4096, 1, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    qbxtest::FakeKernel kernel;
    _HeapInitialize(c.minimum);
    auto* region = static_cast<uint8_t*>(mallocsup_morecore(c.n));
    ASSERT_NE(region, kNoMemory);
    EXPECT_EQ(kernel.newRegionSizes, (std::vector<size_t>{c.asked}));
    // The end marker is just behind the region obtained.
    EXPECT_EQ(mallocsup_morecore(0), region + c.asked);
    std::free(region);
  }
}

TEST(HeapHooks, NegativeRequestsAndRefusedRegionsGiveNoMemory) {
  qbxtest::FakeKernel kernel;
  EXPECT_EQ(mallocsup_morecore(-1), kNoMemory);
  // A negative size is turned down before the kernel is asked.
  EXPECT_TRUE(kernel.newRegionSizes.empty());
  kernel.newRegionStatus = 3;
  EXPECT_EQ(mallocsup_morecore(10), kNoMemory);
  EXPECT_EQ(mallocsup_mmap(10), kNoMemory);
}

TEST(HeapHooks, MmapGivesZeroedRegionsAndMunmapReturnsThem) {
  qbxtest::FakeKernel kernel;
  auto* p = static_cast<uint8_t*>(mallocsup_mmap(64));
  ASSERT_NE(p, kNoMemory);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(mallocsup_munmap(p), 0);
  EXPECT_EQ(kernel.log, (std::vector<std::string>{"NewRegion", "DeleteRegion"}));
}

TEST(HeapHooks, PageSizeComesFromTheKernelOr4096) {
  {
    qbxtest::FakeKernel kernel;
    kernel.pageSize = 8192;
    EXPECT_EQ(mallocsup_getpagesize(), 8192u);
  }
  EXPECT_EQ(mallocsup_getpagesize(), 4096u);  // no kernel: GetPageSize fails
}

}  // namespace
