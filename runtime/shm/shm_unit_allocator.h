// ShmUnitAllocator: the process-wide allocator of the blocks that carry outgoing data. Requests are
// rounded to 8 bytes with their header, and above one unit (1024 bytes) to whole units, so that
// freed blocks are reused by requests of the same class. Its regions are recorded with the map
// agent, so this object never attaches its own regions.
#pragma once

#include "runtime/shm/memory_map_agent.h"
#include "runtime/shm/shm_chunk_allocator.h"

class ShmUnitAllocator : public ShmChunkAllocator {
 public:
  static constexpr unsigned int UNIT_SIZE = 1024;
  static constexpr const char* libname = "ShmUnitAllocator";

  ShmUnitAllocator() : ShmChunkAllocator(libname) {}

 protected:
  uint32_t Rounded(uint64_t sizeWithHeader) const override;
  void RecordRegion(MemoryRegionID memID, void* base, unsigned int size) override;

 private:
  MemoryMapAgent mapAgent_;
};
