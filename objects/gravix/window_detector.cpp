/*
 * Holds the last samples in a ring with a running sum, so Update need not add up the window again
 * to compare it with the limit.
 */
#include "objects/gravix/window_detector.h"

int WindowDetector::Set(int32_t w, int32_t m, int32_t t) {
  window = w;
  mode = m;
  threshold = t;
  // A window of 48 and threshold -480 give -23040, so one sample of -30000 fires alone.
  limit = window * threshold;
  return Reset();
}

int WindowDetector::Reset() {
  count = head = tail = sum = 0;
  return 0;
}

int WindowDetector::Push(int32_t sample) {
  if (count == kCapacity) return 1;
  if (count == 0) {
    head = tail = 0;
  } else {
    tail = (tail + 1) % kCapacity;
  }
  ring[tail] = sample;
  ++count;
  return 0;
}

int WindowDetector::Pop() {
  if (count == 0) return 2;
  --count;
  if (count > 0) head = (head + 1) % kCapacity;
  return 0;
}

int WindowDetector::Update(int16_t sample) {
  const int32_t value = sample;
  if (count == window) {
    sum -= ring[head];
    Pop();
  }
  Push(value);
  sum += value;
  const bool fires = (mode == 0 && limit < sum) || (mode == 1 && sum < limit);
  return fires ? kFired : 0;
}
