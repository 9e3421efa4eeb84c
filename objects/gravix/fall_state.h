// Gravix's measuring half: raw and smoothed acceleration rings, running statistics, the attitude
// classifier and the two-state fall detector (upright, fallen) with its fall and recovery tests.
// These are fields and operations of the Gravix object itself (Gravixsensor derives from this
// state through GravixCore).
//
// A, B and C name the accelerations of sensor items 28, 29 and 30, in g. One frame runs:
// TakeSamples, then (unless WarmingUp) Smooth, UpdateFallState, ClearVariance, and always
// AdvanceRing. After every announced state event the owner calls PauseAfterEvent, which holds the
// fall and attitude logic for 31 frames while smoothing and statistics go on.
#pragma once

#include <cstdint>

#include "objects/gravix/acceleration.h"
#include "objects/gravix/gravix_message.h"

namespace gravix {

inline constexpr int kAxisA = 0;  // item 28
inline constexpr int kAxisB = 1;  // item 29
inline constexpr int kAxisC = 2;  // item 30

inline constexpr int32_t kUpright = 1024;
inline constexpr int32_t kFallen = 2048;
inline constexpr int32_t kFallWindowFrames = 10;
inline constexpr int32_t kStillFramesForRecovery = 5;

// Kept for the whole life of the program, whatever object runs: the warm-up happens once after
// load, and the fall window's statistics carry over from window to window and are not reset by
// DoStart. The values below are those at load.
extern bool warmedUp;       // false at load; set once the first 31 frames have filled the rings
extern float windowStartC;  // 1.0 at load: raw C when the window opened
extern float windowMin;     // 10.0 at load: the smallest magnitude since the last evaluation
extern float windowMax;     // -10.0 at load: the largest magnitude since the last evaluation
extern int32_t minAt;       // -1 at load: frames left in the window when windowMin was taken
extern int32_t maxAt;       // -1 at load: the same for windowMax
extern int32_t peakAt;      // -1 at load: the same for the last rise of maxDelta
extern float maxDelta;      // 0.0 at load: the largest magnitude rise in the window

class AccelerationState {
 public:
  AccelerationState();

  // DoStart: upright, nothing classified or announced, no open fall window, ring slot 0.
  void StartFallState();

  // Mean of the middle two of an item's four raw samples, in micrometres per second squared.
  static float TrimmedMean(const int32_t block[4]) { return ::TrimmedMean(block); }
  // The smoothed value of a raw ring at ringIndex, slot ringIndex holding the newest sample.
  static float SmoothAcceleration(const float ring[kAccelRing], int32_t ringIndex) {
    return ::SmoothAcceleration(ring, ringIndex);
  }

  // Steps of one sensor frame. raw[axis] holds the four samples of items 28, 29, 30.
  void TakeSamples(const int32_t raw[3][4], int32_t paws);
  // True while the first 31 frames after load fill the raw rings; the frame then ends.
  bool WarmingUp();
  void Smooth();  // smoothing, magnitude and statistics at the current ring slot
  // Mean and variance of each axis over its 31 smoothed values; adds the variances to
  // totalVariance.
  void AccelerationStatistics();
  // Once 31 frames have passed since start or the last event: the fall or recovery test by the
  // fall state, then the attitude and the next fall state.
  void UpdateFallState();
  void ClearVariance() { totalVariance = 0.0f; }
  void AdvanceRing() { ringIndex = (ringIndex + 1) % kAccelRing; }
  void PauseAfterEvent() { sampleCount = 0; }

  // Fills the message's acc fields: smoothed C, B, A at the current slot.
  void CurrentAcceleration(GravixsensorMessage& message) const;
  float Smoothed(int axis) const { return smoothed[axis][ringIndex]; }

  // The parts of UpdateFallState.
  void DetectFall();
  void DetectRecovery();
  void ClassifyAttitude();
  void NextFallState();

  int32_t sampleCount = 0;
  int32_t stillCount = 0;
  int32_t fallInput = 1;
  int32_t reportedFallInput = 1;
  int32_t fallState = kUpright;
  int32_t attitude = 1;
  int32_t reportedAttitude = 1;
  float rawRing[3][kAccelRing] = {};
  int32_t recoveryRequest = 0;
  int32_t pawCount = 4;
  int32_t fallWindow = 0;
  int32_t ringIndex = 0;
  float magnitudeDelta = 0.0f;
  float previousMagnitude = 1.0f;
  float magnitude = 0.0f;
  float smoothed[3][kAccelRing];
  float mean[3] = {};
  float variance[3] = {};
  float totalVariance = 0.0f;
};

}  // namespace gravix
