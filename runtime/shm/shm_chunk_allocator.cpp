/*
 * Serves a request from the freed list if it can, otherwise by cutting the front off a free chunk,
 * and makes a new region only when no chunk is large enough. Block and chunk share one header
 * layout, so a cut only copies the header to the start of the rest and adjusts size and offset.
 * Delete returns blocks to the freed list and never to a chunk.
 */
#include "runtime/shm/shm_chunk_allocator.h"

#include <algorithm>
#include <iterator>

#include "runtime/comm/diag.h"
#include "runtime/kernel/kernel_calls.h"

namespace {
// Flag word of NewSharedMemoryRegion for a region that other objects may map.
constexpr uint32_t kNewSharedFlags = 2;
// Requests so large that the rounding would wrap are refused.
constexpr uint64_t kLargestRequest = 0x7FFF0000u;
}  // namespace

ShmChunkAllocator::~ShmChunkAllocator() {
  // New always leaves a rest behind, so each region it made has exactly one chunk in this list and
  // is deleted once.
  for (SharedMemoryHeader* chunk : chunks_) {
    OStatus error = DeleteSharedMemoryRegion(chunk->memID);
    if (error != oSUCCESS) {
      qbx::Diag() << libname_ << "::DeleteSharedMemoryRegion() failed[" << error << "]\n";
    }
  }
}

SharedMemoryHeader* ShmChunkAllocator::New(unsigned int size) {
  if (size > kLargestRequest) return nullptr;
  const uint32_t n = Rounded(uint64_t{size} + kShmHeaderSize);

  if (SharedMemoryHeader* block = FindUsedRegion(size)) {
    // The field holds the requested size, not the rounded one; under the default Reuses both round
    // to the same class, so the block's real extent can still be worked out.
    block->size = size + kShmHeaderSize;
    return block;
  }

  // A chunk must keep room for the header of what remains after the block is cut off.
  auto fits = [n](SharedMemoryHeader* c) { return c->size >= n + kShmHeaderSize; };
  auto it = std::find_if(chunks_.begin(), chunks_.end(), fits);
  if (it == chunks_.end()) {
    SharedMemoryHeader* fresh = AddBuffer(std::max<uint32_t>(4096, n + kShmHeaderSize));
    if (fresh == nullptr) return nullptr;
    it = chunks_.insert(chunks_.end(), fresh);
  }

  // With ShmUnitAllocator, a request of 100 bytes has n = 120: a fresh 4096-byte chunk leaves a
  // rest at offset 120 with 3976 bytes, and the block's size field becomes 116.
  SharedMemoryHeader* chunk = *it;
  auto* rest = reinterpret_cast<SharedMemoryHeader*>(reinterpret_cast<char*>(chunk) + n);
  *rest = *chunk;
  rest->size = chunk->size - n;
  rest->offset = chunk->offset + n;
  *it = rest;
  // Moves the chunk just cut to the front, so the next search tries it first.
  chunks_.splice(chunks_.begin(), chunks_, it);

  chunk->size = size + kShmHeaderSize;
  return chunk;
}

void ShmChunkAllocator::Delete(SharedMemoryHeader* block) {
  if (block == nullptr) return;
  if (spare_.empty()) {
    freed_.push_front(block);
    return;
  }
  freed_.splice(freed_.begin(), spare_, spare_.begin());
  freed_.front() = block;
}

SharedMemoryHeader* ShmChunkAllocator::FindUsedRegion(unsigned int size) {
  for (auto it = freed_.begin(); it != freed_.end(); ++it) {
    if (Reuses((*it)->size, size)) {
      SharedMemoryHeader* block = *it;
      spare_.splice(spare_.begin(), freed_, it);
      return block;
    }
  }
  return nullptr;
}

SharedMemoryHeader* ShmChunkAllocator::AddBuffer(unsigned int size) {
  MemoryRegionID memID = 0;
  void* base = nullptr;
  OStatus error = NewSharedMemoryRegion(size, kNewSharedFlags, &memID, &base);
  if (error != oSUCCESS || base == nullptr) {
    qbx::Diag() << libname_ << "::NewSharedMemoryRegion() fail[" << error << "]\n";
    return nullptr;
  }
  RecordRegion(memID, base, size);
  error = AllowToAttachMemoryRegion(memID, 1, 0, 0);
  if (error != oSUCCESS) {
    qbx::Diag() << libname_ << "::AllowToAttachMemoryRegion() failed[" << error << "]\n";
  }
  auto* chunk = static_cast<SharedMemoryHeader*>(base);
  *chunk = SharedMemoryHeader{memID, 0, 0, size};
  return chunk;
}
