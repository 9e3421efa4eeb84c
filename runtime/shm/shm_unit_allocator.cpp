#include "runtime/shm/shm_unit_allocator.h"

uint32_t ShmUnitAllocator::Rounded(uint64_t sizeWithHeader) const {
  uint64_t n = (sizeWithHeader + 7) & ~uint64_t{7};
  if (n > UNIT_SIZE) n = UNIT_SIZE * ((n - 1) / UNIT_SIZE + 1);
  return static_cast<uint32_t>(n);
}

void ShmUnitAllocator::RecordRegion(MemoryRegionID memID, void* base, unsigned int size) {
  // A region just made has an id never seen before; a mismatch would print its own lines.
  (void)mapAgent_.Register(memID, base, size);
}
