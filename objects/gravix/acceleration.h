// The arithmetic of Gravix's acceleration pipeline: the trimmed mean of a sensor item's four
// samples, the 31-tap smoothing filter and the per-axis statistics over the smoothed ring. The
// precision of every step (float32 or double) is part of the result and kept as it is.
#pragma once

#include <cstdint>

inline constexpr int kAccelRing = 31;
inline constexpr double kMicrometresPerG = 9806650.0;
// Sum of the smoothing coefficients; the filter divides by it so a constant passes unchanged.
inline constexpr double kSmoothingGain = 1.129955;

// The smoothing coefficients, symmetric around the centre coefficient 15.
extern const float kSmoothingCoef[kAccelRing];

// Mean of the middle two of four raw values (micrometres per second squared).
float TrimmedMean(const int32_t raw[4]);
// The smoothed value at ringIndex, slot ringIndex holding the newest sample.
float SmoothAcceleration(const float ring[kAccelRing], int32_t ringIndex);

struct AxisStatistics {
  float mean;
  float variance;
};
AxisStatistics RingStatistics(const float ring[kAccelRing]);
