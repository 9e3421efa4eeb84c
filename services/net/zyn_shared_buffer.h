// zynSharedBuffer: a shared memory region that carries the data of a ZYN toolkit message. The
// region starts with a 28-byte head; the data follows it. Map attaches the region in this process
// and finds the data; UnMap detaches it.
//
// The head's word at offset 20 names where the data lies. A 32-bit word cannot hold an address of
// this process, and an address means nothing in the object at the other end, so the word holds the
// data's offset from the start of the region (always 28).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

struct zynSharedBufferHead {
  uint32_t words[5];
  uint32_t data;  // offset of the data from the start of the region
  uint32_t last;
};
static_assert(sizeof(zynSharedBufferHead) == 28);
static_assert(offsetof(zynSharedBufferHead, data) == 20);
static_assert(offsetof(zynSharedBufferHead, last) == 24);

class zynSharedBuffer {
 public:
  explicit zynSharedBuffer(MemoryRegionID region) : memoryRegionID(region) {}

  // 0 attached (Data() is the data), 1 the attach failed or the region cannot hold the head.
  [[nodiscard]] int Map();
  // 0 detached, 1 the detach failed.
  [[nodiscard]] int UnMap();

  MemoryRegionID RegionID() const { return memoryRegionID; }
  uint8_t* Data() const { return data; }

 private:
  MemoryRegionID memoryRegionID;
  uint8_t* data = nullptr;
};
