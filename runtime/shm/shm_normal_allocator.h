// ShmNormalAllocator: the allocator of the same shape without unit rounding; a freed block is
// reused only by a request of exactly its size. No object program links it.
#pragma once

#include "runtime/shm/shm_chunk_allocator.h"

class ShmNormalAllocator : public ShmChunkAllocator {
 public:
  static constexpr const char* libname = "ShmNormalAllocator";

  ShmNormalAllocator() : ShmChunkAllocator(libname) {}

 protected:
  uint32_t Rounded(uint64_t sizeWithHeader) const override {
    return static_cast<uint32_t>((sizeWithHeader + 7) & ~uint64_t{7});
  }
  bool Reuses(uint32_t sizeField, unsigned int size) const override {
    return uint64_t{sizeField} == uint64_t{size} + kShmHeaderSize;
  }
};
