/*
 * Exercises reference-counted shared memory blocks, the smart pointer that holds them, page
 * rounding and the attach bookkeeping, all against a fake kernel. An RCRegion draws its data block
 * from one static allocator and its own record from another, and gives both back at the last
 * RemoveReference(). Both allocators outlive a test, so a test has to release what it takes or
 * compare with a count read beforehand. MemoryMapAgent likewise shares its recorded bases between
 * objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/shm/memory_map_agent.h"
#include "runtime/shm/oshm_ptr.h"
#include "runtime/shm/page_size.h"
#include "runtime/shm/rc_region.h"
#include "tests/runtime/comm/comm_kernel.h"

namespace {

TEST(RCRegion, OwnedBlockGoesBackToTheAllocatorAtTheLastReference) {
  qbxtest::CommKernel();
  auto* region = new RCRegion(100u);
  ASSERT_NE(region->Base(), nullptr);
  EXPECT_EQ(region->GetType(), RCRegion::kOwned);
  EXPECT_TRUE(region->IsOwner());
  EXPECT_EQ(region->Size(), 100u);
  EXPECT_EQ(region->NumberOfReference(), 1);
  // Saved now because the region must not be used after its last reference; from then on only this
  // address is compared.
  SharedMemoryHeader* header = region->Header();
  // The block counts its 16 header bytes: 100 + 16 = 116. The data offset is shifted by the same
  // 16.
  EXPECT_EQ(header->size, 116u);
  EXPECT_EQ(region->Offset(), header->offset + 16);
  EXPECT_EQ(region->MemID(), header->memID);
  // A header's address less its own offset is the start of the memory region that contains it.
  EXPECT_EQ(MemoryMapAgent::RecordedBase(region->MemID()),
            reinterpret_cast<char*>(header) - header->offset);

  EXPECT_EQ(region->AddReference(), 2);
  EXPECT_EQ(region->RemoveReference(), 1);
  EXPECT_EQ(region->RemoveReference(), 0);
  ASSERT_FALSE(RCRegion::shm_allocator().Freed().empty());
  EXPECT_EQ(RCRegion::shm_allocator().Freed().front(), header);
  auto* again = new RCRegion(104u);  // same size class: the block is reused
  EXPECT_EQ(again->Header(), header);
  again->RemoveReference();
}

TEST(RCRegion, WrappedBlockSizeIsItsDataSize) {
  qbxtest::CommKernel();
  ShmUnitAllocator allocator;
  SharedMemoryHeader* block = allocator.New(40);
  RCRegion wrapped(block);
  EXPECT_EQ(wrapped.GetType(), RCRegion::kWrapped);
  EXPECT_EQ(wrapped.Size(), 40u);
  // The first block of a new allocator has its header at offset 0, so its data starts at 16.
  EXPECT_EQ(wrapped.Offset(), 16u);
  EXPECT_EQ(wrapped.Base(), static_cast<char*>(block->Data()));
}

TEST(RCRegion, NoBlockMeansNoBaseAndNothingToWrite) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  kernel.newSharedStatus = 5;
  auto* region = new RCRegion(5000u);  // larger than any free chunk: needs a new region
  EXPECT_EQ(region->Base(), nullptr);
  EXPECT_EQ(region->Size(), 0u);
  EXPECT_EQ(region->Header(), nullptr);
  // Earlier tests may have left blocks on the free list, so the check is that the count does not
  // change.
  size_t freed = RCRegion::shm_allocator().Freed().size();
  region->RemoveReference();
  EXPECT_EQ(RCRegion::shm_allocator().Freed().size(), freed);

  OShmPtr<char> pointer;
  pointer.Allocate(5000);
  EXPECT_EQ(pointer.Base(), nullptr);
  // The fill makes a skipped copy visible: with no base behind the pointer, out must stay as it
  // is.
  char out[4] = {'x', 'x', 'x', 'x'};
  memcpy(out, pointer, 4);
  EXPECT_EQ(out[0], 'x');
}

TEST(RCRegion, TwentyRecordsComeFromThePoolThe21stFromTheHeap) {
  qbxtest::CommKernel();
  const int freeBefore = RCRegion::self_allocator().FreeCount();
  // A record still held by an earlier test would show here, and the counts below would be off.
  ASSERT_EQ(freeBefore, 20);
  std::vector<RCRegion*> records;
  for (int i = 0; i < 21; ++i) records.push_back(new RCRegion(1, 0, nullptr, 0));
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(RCRegion::self_allocator().Owns(records[i]));
  EXPECT_FALSE(RCRegion::self_allocator().Owns(records[20]));
  // The last record of the pool goes out first.
  EXPECT_GT(records[0], records[1]);
  EXPECT_EQ(RCRegion::self_allocator().FreeCount(), 0);
  for (RCRegion* r : records) r->RemoveReference();
  // The heap record does not join the pool, so 21 releases bring the count to 20 and not 21.
  EXPECT_EQ(RCRegion::self_allocator().FreeCount(), 20);
}

TEST(OShmPtr, CopiesTakeReferencesAndDestructionGivesThemUp) {
  qbxtest::CommKernel();
  OShmPtr<char> a;
  a.Allocate(8);
  // This plain pointer takes no reference, which is why the count below is 2 with a and b.
  RCRegion* region = a.Region();
  std::strcpy(a.Base(), "shared!");
  {
    OShmPtr<char> b(a);  // NOLINT(performance-unnecessary-copy-initialization): the copy is tested
    EXPECT_EQ(region->NumberOfReference(), 2);
    OShmPtr<char> c;
    c = b;
    c = b;  // same region: nothing changes
    EXPECT_EQ(region->NumberOfReference(), 3);
    char out[8];
    memcpy(out, c, 8);
    EXPECT_STREQ(out, "shared!");
  }
  EXPECT_EQ(region->NumberOfReference(), 1);
}

TEST(OMultipleOfPageSize, RoundsUpToWholePages) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  const struct {
    size_t page;
    unsigned int n;
    unsigned int expected;
    // clang-format off
  } cases[] = {
      {4096, 0, 0},  // unsigned arithmetic wraps
      {4096, 1, 4096}, {4096, 4096, 4096}, {4096, 4097, 8192},
      {16384, 1, 16384}, {0, 5000, 8192},  // a page size of 0 is taken as 4096
  };
  // clang-format on
  for (const auto& c : cases) {
    // Set before each call, as the function has to follow the kernel's current page size: 1 gives
    // 4096 in one row and 16384 in another.
    kernel.pageSize = c.page;
    EXPECT_EQ(OMultipleOfPageSize(c.n), c.expected) << c.page << " " << c.n;
  }
  kernel.pageSize = 4096;
}

TEST(MemoryMapAgent, AttachesARegionOncePerObject) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  MemoryRegionID id = kernel.MakeForeignRegion(256);
  MemoryMapAgent a;
  MemoryMapAgent b;
  void* first = nullptr;
  void* second = nullptr;
  EXPECT_EQ(a.GetBaseAddress(id, &first), 0);
  EXPECT_EQ(b.GetBaseAddress(id, &second), 0);
  EXPECT_EQ(first, kernel.RegionBase(id));
  EXPECT_EQ(second, first);
  // The second agent is served from the base recorded by the first, so the kernel sees a single
  // attach.
  EXPECT_EQ(std::count(kernel.log.begin(), kernel.log.end(), "AttachMemoryRegion"), 1);
  EXPECT_EQ(MemoryMapAgent::SizeOf(id), 256u);
  int x = 0;
  // An id that already has a base refuses another one with 4 and keeps the first.
  EXPECT_EQ(a.Register(id, &x), 4);
  EXPECT_EQ(MemoryMapAgent::RecordedBase(id), first);
  // The record is not tied to a or b, so it is dropped by hand.
  MemoryMapAgent::Forget(id);
}

TEST(MemoryMapAgent, AttachFailureGivesNoBaseAndThreeLines) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  kernel.attachStatus = 7;
  MemoryMapAgent agent;
  // Preset to a known address, so that a failed lookup writing to it would be noticed.
  void* base = &agent;
  // The caller gets 2; the kernel's own status 7 appears only in the console text.
  EXPECT_EQ(agent.GetBaseAddress(4242, &base), 2);
  EXPECT_EQ(base, &agent);
  EXPECT_EQ(kernel.console,
            "OObserver::SHManager::GetBaseAddress()\n\tAttachMemoryRegion failed for 4242\n"
            "\tsError = 7\n");
}

}  // namespace
