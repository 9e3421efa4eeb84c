/*
 * Rounds up by integer division: with 4096-byte pages, 1 gives 4096 and 4097 gives 8192.
 */
#include "runtime/shm/page_size.h"

#include "runtime/kernel/kernel_calls.h"

unsigned int OMultipleOfPageSize(unsigned int n) {
  size_t size = 0;
  unsigned int page =
      (GetPageSize(&size) == oSUCCESS && size != 0) ? static_cast<unsigned int>(size) : 4096u;
  return page * ((n - 1) / page + 1);
}
