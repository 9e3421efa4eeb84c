/*
 * Copies from the held region's base and returns the target either way.
 */
#include "runtime/shm/oshm_ptr.h"

#include <cstring>

void* memcpy(void* to, const OShmPtrBase& from, unsigned int n) {
  RCRegion* region = from.Region();
  if (region == nullptr || region->Base() == nullptr) return to;
  return std::memcpy(to, region->Base(), n);
}
