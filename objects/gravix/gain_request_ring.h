// GainRequestRing: a first-in first-out queue of at most eight joint-gain request codes.
#pragma once

#include <cstdint>

class GainRequestRing {
 public:
  static constexpr int32_t kCapacity = 8;

  // 0, or 1 when the queue is full and the request is dropped.
  int Push(int32_t request);
  // Drops the oldest request, if any.
  void RemoveOldest();
  void Clear() { count = head = tail = 0; }

  bool Empty() const { return count == 0; }
  int32_t Count() const { return count; }
  int32_t Oldest() const { return item[head]; }

 private:
  int32_t item[kCapacity] = {};
  int32_t count = 0;
  int32_t head = 0;  // slot of the oldest
  int32_t tail = 0;  // slot of the newest
};
