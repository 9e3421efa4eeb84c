#include "runtime/shm/rc_region.h"

#include <cstdlib>

// Neither the allocator nor the pool is ever destroyed: blocks handed to other objects must stay
// valid to the end of the program, exactly as on the robot where static destructors never run.
ShmUnitAllocator& RCRegion::shm_allocator() {
  static auto* allocator = new ShmUnitAllocator();
  return *allocator;
}

RCRegion::Pool& RCRegion::self_allocator() {
  static auto* pool = new Pool();
  return *pool;
}

RCRegion::RCRegion() = default;

RCRegion::RCRegion(unsigned int size) : count_(1), kind_(kOwned) {
  SharedMemoryHeader* header = shm_allocator().New(size);
  if (header == nullptr) return;  // no block: no base, no data can be written
  TakeHeader(header);
  size_ = size;
}

RCRegion::RCRegion(SharedMemoryHeader* header) : count_(1), kind_(kWrapped) {
  TakeHeader(header);
  size_ = header->size >= kShmHeaderSize ? header->size - kShmHeaderSize : 0;
}

RCRegion::RCRegion(MemoryRegionID memID, unsigned int offset, void* base, unsigned int size)
    : count_(1), kind_(kMapped), memID_(memID), offset_(offset), size_(size), base_(base) {
  MemoryMapAgent::AddUser(memID);
}

RCRegion::~RCRegion() {
  if (kind_ == kOwned && base_ != nullptr) shm_allocator().Delete(Header());
  if (kind_ == kMapped) MemoryMapAgent::RemoveUser(memID_);
}

void RCRegion::TakeHeader(SharedMemoryHeader* header) {
  memID_ = header->memID;
  offset_ = header->offset + kShmHeaderSize;
  base_ = header->Data();
}

int RCRegion::RemoveReference() {
  int left = --count_;
  if (left == 0) delete this;
  return left;
}

void* RCRegion::operator new(size_t size) {
  if (size == sizeof(RCRegion)) {
    if (void* p = self_allocator().Take()) return p;
  }
  void* p = std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void RCRegion::operator delete(void* p, size_t) {
  if (p == nullptr) return;
  if (!self_allocator().Give(p)) std::free(p);
}
