// The carving and reuse logic shared by the two shared-memory allocators. Blocks are carved from
// the front of free chunks of shared regions that the allocator makes itself; a block given back
// goes onto the freed list and is reused by a later request of the same size class. Nothing is
// merged and no region is returned to the system while the object runs.
#pragma once

#include <cstdint>
#include <list>

#include "runtime/shm/shared_memory_header.h"
#include "runtime/types.h"

class ShmChunkAllocator {
 public:
  ShmChunkAllocator(const ShmChunkAllocator&) = delete;
  ShmChunkAllocator& operator=(const ShmChunkAllocator&) = delete;

  // A block for size bytes of data, or null when no shared region can be had.
  SharedMemoryHeader* New(unsigned int size);
  // Puts a block at the front of the freed list.
  void Delete(SharedMemoryHeader* block);
  // Makes a new shared region of size bytes as one free chunk (not yet in the chunk list).
  SharedMemoryHeader* AddBuffer(unsigned int size);
  // The first freed block that a request of size bytes may reuse, taken off the freed list; null
  // when none.
  SharedMemoryHeader* FindUsedRegion(unsigned int size);

  const std::list<SharedMemoryHeader*>& Freed() const { return freed_; }
  const std::list<SharedMemoryHeader*>& Chunks() const { return chunks_; }

 protected:
  explicit ShmChunkAllocator(const char* libname) : libname_(libname) {}
  // Deletes the region of every free chunk.
  ~ShmChunkAllocator();

  // Bytes a request takes with its header, the size class of both requests and freed blocks.
  virtual uint32_t Rounded(uint64_t sizeWithHeader) const = 0;
  // Whether a freed block whose size field is sizeField serves a request of size bytes.
  virtual bool Reuses(uint32_t sizeField, unsigned int size) const {
    return Rounded(sizeField) == Rounded(uint64_t{size} + kShmHeaderSize);
  }
  // Called for every new region before other objects may attach it.
  virtual void RecordRegion(MemoryRegionID, void*, unsigned int) {}

 private:
  const char* libname_;
  std::list<SharedMemoryHeader*> freed_;
  std::list<SharedMemoryHeader*> chunks_;
  // List nodes of freed blocks taken for reuse, kept for the next blocks freed: a steady stream of
  // blocks taken and given back allocates nothing.
  std::list<SharedMemoryHeader*> spare_;
};
