// Hooks under the C library's memory allocator: the heap grows by private regions of the object
// and never shrinks.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Smallest region the heap asks for; 16384 until _HeapInitialize.
extern uint32_t mallocsup_minimumRegionSize;

// NOLINTNEXTLINE(bugprone-reserved-identifier): the system's own name for the heap's set-up.
void _HeapInitialize(uint32_t size);
// n > 0: a new region of max(n, minimum) bytes, its address or (void*)-1;
// n == 0: the end of the last region obtained; n < 0: (void*)-1.
void* mallocsup_morecore(intptr_t n);
// The kernel's page size, or 4096 when it cannot say.
size_t mallocsup_getpagesize();
// A zero-filled private region of length bytes, or (void*)-1.
void* mallocsup_mmap(size_t length);
// 0 when the region is given back, -1 otherwise.
int mallocsup_munmap(void* address);

void* _malloc_r(void* reent, size_t n);
void _free_r(void* reent, void* p);
void* _realloc_r(void* reent, void* p, size_t n);
void* _calloc_r(void* reent, size_t count, size_t n);
}
