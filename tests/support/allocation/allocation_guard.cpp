// The global operator new and delete, replaced to count the allocations of an armed guard. Every
// form forwards to the C library, as the default ones do.
#include "tests/support/allocation_guard.h"

#include <cstdlib>
#include <new>

namespace qbxtest {

// Defined in allocation_pause.cpp. It counts the live pauses on this thread, so pauses nest and
// counting resumes only when the last one ends.
extern thread_local int allocationPauseDepth;

namespace {

// Points at the count of the innermost armed guard on this thread; null means no guard is armed
// and nothing is counted.
thread_local long* counter = nullptr;

void Count() {
  if (counter != nullptr && allocationPauseDepth == 0) ++*counter;
}

void* Allocate(std::size_t size) {
  Count();
  // malloc(0) may return null, which the next line would take for exhausted memory, so an empty
  // request asks for one byte.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Count();
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 *
  // 64 = 128.
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// The previous counter is kept for the destructor to put back, so nested guards must end in
// reverse order, on the thread that armed them.
AllocationGuard::AllocationGuard() : outer_(counter) { counter = &count_; }
AllocationGuard::~AllocationGuard() { counter = outer_; }

}  // namespace qbxtest

void* operator new(std::size_t size) { return qbxtest::Allocate(size); }
void* operator new[](std::size_t size) { return qbxtest::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return qbxtest::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return qbxtest::AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return qbxtest::AllocateAligned(size, align);
}
// Memory from malloc and from aligned_alloc is released by the same free, so no form of delete
// needs the size or alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
