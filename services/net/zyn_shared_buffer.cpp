#include "services/net/zyn_shared_buffer.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"

namespace {
constexpr uint32_t kShareAccess = 2;
constexpr uint32_t kDataOffset = sizeof(zynSharedBufferHead);
}  // namespace

int zynSharedBuffer::Map() {
  void* base = nullptr;
  if (AttachMemoryRegion(memoryRegionID, kShareAccess, &base) != oSUCCESS) return 1;
  // The region id comes from another object: make sure the head fits before writing into it.
  size_t size = 0;
  if (SizeOfMemoryRegion(memoryRegionID, &size) != oSUCCESS || size < kDataOffset) {
    (void)DetachMemoryRegion(memoryRegionID);  // the map has failed whatever the detach says
    return 1;
  }
  uint8_t* region = static_cast<uint8_t*>(base);
  uint32_t offset = kDataOffset;
  std::memcpy(region + offsetof(zynSharedBufferHead, data), &offset, sizeof offset);
  data = region + kDataOffset;
  return 0;
}

int zynSharedBuffer::UnMap() {
  if (DetachMemoryRegion(memoryRegionID) != oSUCCESS) return 1;
  data = nullptr;
  return 0;
}
