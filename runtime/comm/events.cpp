/*
 * Looks up a notification's regions by index, giving null for a bad index or a region without
 * references.
 */
#include "runtime/comm/events.h"

RCRegion* ONotifyEvent::RCData(int i) const {
  if (i < 0 || i >= numOfData_ || i >= kMaxData) return nullptr;
  RCRegion* region = data_[i];
  if (region == nullptr || region->NumberOfReference() < 1) return nullptr;
  return region;
}

void* ONotifyEvent::Data(int i) const {
  RCRegion* region = RCData(i);
  return region ? region->Base() : nullptr;
}

void** ONotifyEvent::Data() const {
  // One static array serves all events, so the next call overwrites it.
  static void* all[kMaxData];
  for (int i = 0; i < kMaxData; ++i) all[i] = i < numOfData_ ? Data(i) : nullptr;
  return all;
}
