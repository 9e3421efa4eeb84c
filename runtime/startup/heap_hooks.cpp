/*
 * Backs the C library's heap with regions from the kernel. Growth and mmap requests each get a
 * region of their own, and failure is reported as kNoMemory, not as null.
 */
#include "runtime/startup/heap_hooks.h"

#include <cstdlib>
#include <cstring>

#include "runtime/kernel/kernel_calls.h"

namespace {
void* const kNoMemory = reinterpret_cast<void*>(-1);
uint8_t* current_brk = nullptr;
}  // namespace

uint32_t mallocsup_minimumRegionSize = 16384;

void _HeapInitialize(uint32_t size) { mallocsup_minimumRegionSize = size; }

void* mallocsup_morecore(intptr_t n) {
  // Null until the first region has been obtained.
  if (n == 0) return current_brk;
  if (n < 0) return kNoMemory;
  // With the minimum at 16384, n = 100 yields a region of 16384 bytes and n = 20000 one of exactly
  // 20000.
  size_t size = static_cast<uintptr_t>(n) > mallocsup_minimumRegionSize
                    ? static_cast<size_t>(n)
                    : mallocsup_minimumRegionSize;
  void* region = nullptr;
  if (NewRegion(size, &region) != oSUCCESS || region == nullptr) return kNoMemory;
  current_brk = static_cast<uint8_t*>(region) + size;
  return region;
}

size_t mallocsup_getpagesize() {
  size_t size = 0;
  return GetPageSize(&size) == oSUCCESS ? size : 4096;
}

void* mallocsup_mmap(size_t length) {
  void* region = nullptr;
  if (NewRegion(length, &region) != oSUCCESS || region == nullptr) return kNoMemory;
  std::memset(region, 0, length);
  return region;
}

int mallocsup_munmap(void* address) { return DeleteRegion(address) == oSUCCESS ? 0 : -1; }

// The first argument of these four is ignored; they forward to the plain C functions.
void* _malloc_r(void*, size_t n) { return std::malloc(n); }
void _free_r(void*, void* p) { std::free(p); }
void* _realloc_r(void*, void* p, size_t n) { return std::realloc(p, n); }
void* _calloc_r(void*, size_t count, size_t n) { return std::calloc(count, n); }
