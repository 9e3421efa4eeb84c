/*
 * Condenses acceleration readings: four raw values into one, and a ring of values into a smoothed
 * value or into its mean and variance. The functions keep no state; the caller owns the ring and
 * its index.
 */
#include "objects/gravix/acceleration.h"

#include <algorithm>

const float kSmoothingCoef[kAccelRing] = {
    -0.061224f, 0.008286f, 0.010452f, 0.014021f, 0.018770f, 0.024645f, 0.031285f, 0.038345f,
    0.045562f,  0.052615f, 0.059257f, 0.065120f, 0.070001f, 0.073623f, 0.075897f, 0.076645f,
    0.075897f,  0.073623f, 0.070001f, 0.065120f, 0.059257f, 0.052615f, 0.045562f, 0.038345f,
    0.031285f,  0.024645f, 0.018770f, 0.014021f, 0.010452f, 0.008286f, -0.061224f};

float TrimmedMean(const int32_t raw[4]) {
  float sum = 0.0f;
  float lo = static_cast<float>(raw[0]);
  float hi = lo;
  for (int i = 0; i < 4; ++i) {
    const float v = static_cast<float>(raw[i]);
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Dropping the lowest and highest leaves two values to average: 10, 12, 50, 11 gives (83 - 10 -
  // 50) / 2 = 11.5.
  return static_cast<float>(static_cast<double>(sum - lo - hi) * 0.5);
}

// ringIndex gets the first weight and must not be negative, or the remainder could index before
// the ring.
float SmoothAcceleration(const float ring[kAccelRing], int32_t ringIndex) {
  float sum = 0.0f;
  for (int k = 0; k < kAccelRing; ++k)
    sum += kSmoothingCoef[k] * ring[(ringIndex + k) % kAccelRing];
  return static_cast<float>(sum / kSmoothingGain);
}

AxisStatistics RingStatistics(const float ring[kAccelRing]) {
  float sum = 0.0f;
  float squares = 0.0f;
  for (int k = 0; k < kAccelRing; ++k) {
    sum += ring[k];
    squares += ring[k] * ring[k];
  }
  const float n = static_cast<float>(kAccelRing);
  const float mean = sum / n;
  // This is the sample variance, with divisor n - 1, not the standard deviation.
  return {mean, (squares - mean * n * mean) / (n - 1.0f)};
}
