/*
 * Queues requests in a ring whose head and tail both name filled slots, so count alone tells empty
 * from full.
 */
#include "objects/gravix/gain_request_ring.h"

int GainRequestRing::Push(int32_t request) {
  if (count == kCapacity) return 1;
  if (count == 0) {
    head = tail = 0;
  } else {
    tail = (tail + 1) % kCapacity;
  }
  item[tail] = request;
  ++count;
  return 0;
}

void GainRequestRing::RemoveOldest() {
  if (count == 0) return;
  --count;
  if (count > 0) head = (head + 1) % kCapacity;
}
