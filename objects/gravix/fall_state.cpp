/*
 * Turns raw samples into g values, smooths them over a 31-slot ring and derives a fall verdict and
 * an attitude. A rise in the squared magnitude of A and C opens a ten-frame fall window; once
 * fallen, stillness or a recovery request leads back to upright. Both tests only set fallInput,
 * which NextFallState turns into the state change. The window variables are shared by all
 * instances, and totalVariance grows until the caller clears it after UpdateFallState.
 */
#include "objects/gravix/fall_state.h"

#include <cmath>

namespace gravix {

bool warmedUp = false;
float windowStartC = 1.0f;
float windowMin = 10.0f;
float windowMax = -10.0f;
int32_t minAt = -1;
int32_t maxAt = -1;
int32_t peakAt = -1;
float maxDelta = 0.0f;

// A at -1 and C at 0 give a squared magnitude of 1, matching previousMagnitude. These presets
// count in the statistics until smoothing has overwritten all 31 slots.
AccelerationState::AccelerationState() {
  for (int k = 0; k < kAccelRing; ++k) {
    smoothed[kAxisA][k] = -1.0f;
    smoothed[kAxisB][k] = 0.0f;
    smoothed[kAxisC][k] = 0.0f;
  }
}

void AccelerationState::StartFallState() {
  fallState = kUpright;
  fallInput = reportedFallInput = attitude = reportedAttitude = 1;
  fallWindow = 0;
  ringIndex = 0;
}

void AccelerationState::TakeSamples(const int32_t raw[3][4], int32_t paws) {
  pawCount = paws;
  for (int axis = 0; axis < 3; ++axis) {
    rawRing[axis][ringIndex] = static_cast<float>(TrimmedMean(raw[axis]) / kMicrometresPerG);
  }
  if (sampleCount < kAccelRing) ++sampleCount;
}

// The frame that fills the ring still returns true, so smoothing begins with the next one.
// Clearing sampleCount after an event doesn't bring the warm-up back, because warmedUp stays set.
bool AccelerationState::WarmingUp() {
  if (warmedUp) return false;
  if (sampleCount == kAccelRing) warmedUp = true;
  return true;
}

void AccelerationState::Smooth() {
  for (int axis = 0; axis < 3; ++axis) {
    smoothed[axis][ringIndex] = SmoothAcceleration(rawRing[axis], ringIndex);
  }
  const float a = smoothed[kAxisA][ringIndex];
  const float c = smoothed[kAxisC][ringIndex];
  const float m = a * a + c * c;
  magnitudeDelta = m - previousMagnitude;
  previousMagnitude = m;
  magnitude = m;
  AccelerationStatistics();
}

void AccelerationState::AccelerationStatistics() {
  for (int axis = 0; axis < 3; ++axis) {
    const AxisStatistics s = RingStatistics(smoothed[axis]);
    mean[axis] = s.mean;
    variance[axis] = s.variance;
    totalVariance += s.variance;
  }
}

void AccelerationState::CurrentAcceleration(GravixsensorMessage& message) const {
  message.acc[0] = smoothed[kAxisC][ringIndex];
  message.acc[1] = smoothed[kAxisB][ringIndex];
  message.acc[2] = smoothed[kAxisA][ringIndex];
}

void AccelerationState::UpdateFallState() {
  if (sampleCount != kAccelRing) return;
  if (fallState == kUpright) {
    DetectFall();
  } else if (fallState == kFallen) {
    DetectRecovery();
  }
  ClassifyAttitude();
  NextFallState();
}

void AccelerationState::DetectFall() {
  if (magnitudeDelta > 0.06 && fallWindow == 0) {
    // Starting from the opening rise keeps peakAt at -1 unless a later frame rises more.
    maxDelta = magnitudeDelta;
    fallWindow = kFallWindowFrames;
    windowStartC = rawRing[kAxisC][ringIndex];
  }
  if (fallWindow <= 0) return;
  if (magnitude > windowMax) {
    windowMax = magnitude;
    maxAt = fallWindow;
  }
  if (magnitude < windowMin) {
    windowMin = magnitude;
    minAt = fallWindow;
  }
  if (magnitudeDelta > maxDelta) {
    maxDelta = magnitudeDelta;
    peakAt = fallWindow;
  }
  --fallWindow;
  // A paw on the ground brings the evaluation forward; it then fails on pawCount and resets the
  // extremes, while the window counts on.
  if (fallWindow != 0 && pawCount <= 0) return;

  // The window counts down, so minAt > maxAt means the minimum came before the maximum.
  const float drift = windowStartC - rawRing[kAxisC][ringIndex];
  // Squaring drift drops its sign: 1.2 g gives 1.44 and passes, 1.3 g gives 1.69 and fails.
  if (maxDelta > 0.08 && minAt > maxAt && peakAt != -1 && windowMin > 0.7 && pawCount == 0 &&
      smoothed[kAxisA][ringIndex] < -0.5 && drift * drift < 1.5) {
    fallInput = kGravixFall;
  }
  windowMin = 10.0f;
  windowMax = -10.0f;
  peakAt = -1;
}

void AccelerationState::DetectRecovery() {
  if (recoveryRequest) {
    fallInput = kGravixRecovered;
    recoveryRequest = 0;
    stillCount = 0;
    return;
  }
  const float c = smoothed[kAxisC][ringIndex];
  // Frames outside these limits leave stillCount as it is, so the five still frames need not be
  // adjacent.
  if (c > 0.6 || c < -0.9 || pawCount < 2) return;
  if (totalVariance <= 0.00001f) {
    ++stillCount;
  } else {
    stillCount = 0;
  }
  if (stillCount == kStillFramesForRecovery) {
    fallInput = kGravixRecovered;
    stillCount = 0;
  }
}

void AccelerationState::ClassifyAttitude() {
  const float a = smoothed[kAxisA][ringIndex];
  const float b = smoothed[kAxisB][ringIndex];
  const float c = smoothed[kAxisC][ringIndex];
  if ((attitude == kGravixAttitudeUp || attitude == kGravixAttitudeBPos ||
       attitude == kGravixAttitudeBNeg || attitude == kGravixAttitudeDown ||
       attitude == kGravixAttitudeCNeg) &&
      a < -0.7) {
    attitude = kGravixAttitudeDown;
  }
  // The lower bound mixes a float32 -0.2 with a double -0.4.
  const double bound = c > -0.4 ? static_cast<double>(-0.2f) + -0.4 : -0.4;
  // Between the limits the attitude is kept, which prevents flicker. With c = 0 the bound is about
  // -0.6, so a = -0.65 changes nothing, while a = -0.55 selects a B or C attitude.
  if (a > 0.5) {
    attitude = kGravixAttitudeUp;
  } else if (a > bound) {
    if (std::fabs(b) < std::fabs(c)) {
      attitude = c < 0 ? kGravixAttitudeCNeg : kGravixAttitudeCPos;
    } else {
      attitude = b < 0 ? kGravixAttitudeBNeg : kGravixAttitudeBPos;
    }
  }
}

void AccelerationState::NextFallState() {
  if (fallState == kUpright && fallInput == kGravixFall) {
    fallState = kFallen;
  } else if (fallState == kFallen && fallInput == kGravixRecovered) {
    fallState = kUpright;
  }
}

}  // namespace gravix
