// RCRegion: the reference-counted record of one block of shared memory known in this object.
//
// Kinds: 0 a block of this object's own allocator (the block goes back to the allocator when the
// count reaches 0); 1 a block someone else took from an allocator (not released here); 2 data of
// another object's region mapped here (not released here); 3 empty. Records come from a pool of 20
// before the heap is used. Whoever holds a reference owns it and gives it up with RemoveReference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/shm/array_stack.h"
#include "runtime/shm/shared_memory_header.h"
#include "runtime/shm/shm_unit_allocator.h"

class RCRegion {
 public:
  enum Kind : int32_t { kOwned = 0, kWrapped = 1, kMapped = 2, kEmpty = 3 };

  RCRegion();
  // A new block of size bytes. When the allocator has none, the record has no base and size 0.
  explicit RCRegion(unsigned int size);
  explicit RCRegion(SharedMemoryHeader* header);
  RCRegion(MemoryRegionID memID, unsigned int offset, void* base, unsigned int size);
  ~RCRegion();
  RCRegion(const RCRegion&) = delete;
  RCRegion& operator=(const RCRegion&) = delete;

  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  int AddReference() { return ++count_; }
  // Count - 1; at 0 the record is destroyed and freed. Returns the new count.
  int RemoveReference();
  int NumberOfReference() const { return count_; }

  char* Base() const { return static_cast<char*>(base_); }
  unsigned int Size() const { return size_; }
  void SetSize(unsigned int size) { size_ = size; }
  MemoryRegionID MemID() const { return memID_; }
  unsigned int Offset() const { return offset_; }
  int32_t GetType() const { return kind_; }
  bool IsOwner() const { return kind_ == kOwned; }
  // The block's header, 16 bytes in front of the data.
  SharedMemoryHeader* Region() const { return Header(); }
  SharedMemoryHeader* Header() const {
    return base_ ? reinterpret_cast<SharedMemoryHeader*>(Base() - kShmHeaderSize) : nullptr;
  }

  // The process-wide block allocator and record pool, built on first use.
  static ShmUnitAllocator& shm_allocator();
  using Pool = StackAllocator<RCRegion, 20u>;
  static Pool& self_allocator();

 private:
  void TakeHeader(SharedMemoryHeader* header);

  int32_t count_ = 0;
  int32_t kind_ = kEmpty;
  MemoryRegionID memID_ = 0;
  uint32_t offset_ = 0;
  uint32_t size_ = 0;
  void* base_ = nullptr;
};
