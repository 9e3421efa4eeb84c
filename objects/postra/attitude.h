// The body's attitude as POSTRA sees it: three rings of the last 20 raw acceleration samples (one
// per sensor frame) and the class that decides which get-up sequence is played.
#pragma once

#include <cstdint>

namespace postra {

inline constexpr int kAccelRingSize = 20;

// Attitude classes: 0 upright (the get-up ends only there); 1 and 2 with the first axis along or
// against the sum; 3, 4, 5 lying on a side, chosen by the angle in the plane of the other two axes.
int ClassifyAttitude(double a, double b, double c);
// The same from the two angles: v of the first axis against the sum, h within the other two axes.
int ClassifyAngles(double v, double h);

// Fields of the POSTRA object (POSTRA derives from this).
struct AccelerationRings {
  int32_t accelIndex = 0;  // slot of the newest sample
  int32_t accelRing[3][kAccelRingSize] = {};
  int32_t accelSum[3] = {};

  // Replaces the oldest sample of each axis with the new one and keeps the running sums.
  void PushAccelerations(int32_t a, int32_t b, int32_t c);
  // The attitude class of the running sums.
  int ClassifyAccelerations() const {
    return ClassifyAttitude(accelSum[0], accelSum[1], accelSum[2]);
  }
};

}  // namespace postra
