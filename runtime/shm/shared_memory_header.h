// The 16-byte header in front of every block that the shared-memory allocators carve. It lives in
// the shared region itself, so other objects that map the region see the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedMemoryHeader {
  int32_t memID;    // memory region id of the region holding the block
  uint32_t zero;    // always 0
  uint32_t offset;  // offset of this header from the region's start
  uint32_t size;    // free chunk: its length with the header; block: requested size + 16

  // The block's data begin right behind the header.
  void* Data() { return reinterpret_cast<char*>(this) + sizeof(SharedMemoryHeader); }
};
static_assert(sizeof(SharedMemoryHeader) == 16);
static_assert(offsetof(SharedMemoryHeader, memID) == 0);
static_assert(offsetof(SharedMemoryHeader, zero) == 4);
static_assert(offsetof(SharedMemoryHeader, offset) == 8);
static_assert(offsetof(SharedMemoryHeader, size) == 12);

inline constexpr uint32_t kShmHeaderSize = sizeof(SharedMemoryHeader);
