#include "objects/postra/attitude.h"

#include <cmath>

namespace postra {

int ClassifyAttitude(double a, double b, double c) {
  return ClassifyAngles(std::atan2(std::sqrt(b * b + c * c), a), std::atan2(c, b));
}

int ClassifyAngles(double v, double h) {
  if (v > -0.785398 && v < 0.785398) return 1;
  if (v > 2.356194) return 2;
  if (h >= -0.785398 && h <= 0.785398) return 3;
  if (h > 0.785398 && h < 2.356194) return 5;
  if (h > -2.356194 && h < -0.785398) return 0;
  return 4;
}

void AccelerationRings::PushAccelerations(int32_t a, int32_t b, int32_t c) {
  accelIndex = (accelIndex + 1) % kAccelRingSize;
  const int32_t sample[3] = {a, b, c};
  for (int axis = 0; axis < 3; ++axis) {
    // Wrapping arithmetic: the sum stays exact whenever the true sum fits, and an extreme input
    // can never make the update undefined.
    uint32_t s = static_cast<uint32_t>(accelSum[axis]);
    s -= static_cast<uint32_t>(accelRing[axis][accelIndex]);
    accelRing[axis][accelIndex] = sample[axis];
    s += static_cast<uint32_t>(sample[axis]);
    accelSum[axis] = static_cast<int32_t>(s);
  }
}

}  // namespace postra
