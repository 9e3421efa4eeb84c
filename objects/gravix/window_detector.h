// WindowDetector: a sliding window over the last `window` samples (at most 128) that fires when the
// window's sum passes a limit (window * threshold): in mode 0 above it, in mode 1 below it. The sum
// is compared whatever the number of samples held, also before the window is full.
#pragma once

#include <cstdint>

class WindowDetector {
 public:
  static constexpr int32_t kCapacity = 128;
  static constexpr int kFired = 2;

  WindowDetector() = default;

  // Stores the parameters (window 1..128) and empties the window; returns 0.
  int Set(int32_t window, int32_t mode, int32_t threshold);
  // Empties the window; returns 0.
  int Reset();
  // Adds one sample, dropping the oldest when the window is full; returns 2 when it fires, else 0.
  int Update(int16_t sample);

  int32_t Count() const { return count; }
  int32_t Sum() const { return sum; }

 private:
  int Push(int32_t sample);  // 1 when full (nothing stored)
  int Pop();                 // 2 when empty

  int32_t ring[kCapacity] = {};
  int32_t count = 0;
  int32_t head = 0;
  int32_t tail = 0;
  int32_t window = 128;
  int32_t mode = 0;
  int32_t threshold = 500;
  int32_t sum = 0;
  int32_t limit = 64000;
};
