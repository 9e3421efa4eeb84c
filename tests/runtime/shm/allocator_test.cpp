#include <gtest/gtest.h>

#include <vector>

#include "runtime/shm/shm_normal_allocator.h"
#include "runtime/shm/shm_unit_allocator.h"
#include "tests/runtime/comm/comm_kernel.h"

namespace {

struct CarveCase {
  unsigned int request;
  uint32_t carved;      // bytes the block takes from its chunk
  uint32_t regionSize;  // size of the region the first request makes
};

// The first request of a fresh allocator: the block sits at offset 0 of a new region and the rest
// of the region stays a free chunk right behind it.
TEST(ShmUnitAllocator, FirstRequestCarvesItsRoundedSizeFromANewRegion) {
  // clang-format off
  const CarveCase cases[] = {
      {1, 24, 4096},       // 16 + 1 rounded to 8
      {8, 24, 4096},
      {9, 32, 4096},
      {1008, 1024, 4096},  // exactly one unit, no unit rounding
      {1009, 2048, 4096},  // 1032 is above one unit: whole units
      {4064, 4096, 4112},  // n + 16 above 4096: a region of exactly n + 16
      {5000, 5120, 5136},
  };
  // clang-format on
  for (const CarveCase& c : cases) {
    SCOPED_TRACE(c.request);
    qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
    ShmUnitAllocator allocator;
    SharedMemoryHeader* block = allocator.New(c.request);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->offset, 0u);
    EXPECT_EQ(block->size, c.request + 16);
    EXPECT_EQ(kernel.regions.at(block->memID).memory.size(), c.regionSize);
    ASSERT_EQ(allocator.Chunks().size(), 1u);
    EXPECT_EQ(allocator.Chunks().front()->offset, c.carved);
    EXPECT_EQ(allocator.Chunks().front()->size, c.regionSize - c.carved);
    EXPECT_EQ(allocator.Chunks().front()->memID, block->memID);
    EXPECT_EQ(kernel.allowed, std::vector<MemoryRegionID>{block->memID});
  }
}

TEST(ShmUnitAllocator, FreedBlockIsReusedOnlyBySameSizeClass) {
  qbxtest::CommKernel();
  struct Case {
    unsigned int request;
    bool reused;
  };
  const Case cases[] = {{96, false}, {97, true}, {100, true}, {104, true}, {105, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ShmUnitAllocator allocator;
    SharedMemoryHeader* freed = allocator.New(100);  // size field 116, class 120
    allocator.Delete(freed);
    SharedMemoryHeader* block = allocator.New(c.request);
    EXPECT_EQ(block == freed, c.reused);
    EXPECT_EQ(block->size, c.request + 16);
    EXPECT_EQ(allocator.Freed().size(), c.reused ? 0u : 1u);
  }
}

// Three one-unit blocks leave a 1024-byte chunk at offset 3072.
TEST(ShmUnitAllocator, ChunkMustHoldTheBlockAndTheRemaindersHeader) {
  qbxtest::CommKernel();
  struct Case {
    unsigned int request;
    bool sameRegion;
    uint32_t restOffset;  // of the chunk left at the front of the list
    uint32_t restSize;
  };
  // clang-format off
  const Case cases[] = {
      {992, true, 4080, 16},     // n = 1008: a chunk of exactly n + 16 is used, 16 bytes remain
      {1000, false, 1016, 3080}, // n = 1016: 1024 < 1032, passed over for a new region
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ShmUnitAllocator allocator;
    SharedMemoryHeader* first = allocator.New(1008);
    allocator.New(1008);
    allocator.New(1008);
    ASSERT_EQ(allocator.Chunks().front()->size, 1024u);
    ASSERT_EQ(allocator.Chunks().front()->offset, 3072u);
    SharedMemoryHeader* block = allocator.New(c.request);
    EXPECT_EQ(block->memID == first->memID, c.sameRegion);
    EXPECT_EQ(block->offset, c.sameRegion ? 3072u : 0u);
    EXPECT_EQ(allocator.Chunks().front()->offset, c.restOffset);
    EXPECT_EQ(allocator.Chunks().front()->size, c.restSize);
  }
}

TEST(ShmUnitAllocator, NoRegionMeansNoBlockAndALine) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  kernel.newSharedStatus = 9;
  ShmUnitAllocator allocator;
  EXPECT_EQ(allocator.New(10), nullptr);
  EXPECT_EQ(allocator.New(0xFFFFFFF0u), nullptr);
  EXPECT_EQ(kernel.console, "ShmUnitAllocator::NewSharedMemoryRegion() fail[9]\n");
}

TEST(ShmNormalAllocator, RoundsTo8OnlyAndReusesExactSizes) {
  qbxtest::CommKernel();
  ShmNormalAllocator allocator;
  SharedMemoryHeader* block = allocator.New(1009);
  EXPECT_EQ(allocator.Chunks().front()->offset, 1032u);
  allocator.Delete(block);
  EXPECT_NE(allocator.New(1010), block);  // same class of 8, different exact size
  EXPECT_EQ(allocator.New(1009), block);
}

}  // namespace
