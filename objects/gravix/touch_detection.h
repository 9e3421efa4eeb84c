// Touch detection: five joints, each watched by a WindowDetector over its drive value (the signed
// 16-bit field at byte 6 of the joint's first sample record) while the joint stands in a given
// angle range, and over 0 outside it. The mean of the last 48 fed values below -480 is a touch.
#pragma once

#include <cstdint>

#include "objects/gravix/window_detector.h"
#include "services/vectors/robot_design.h"
#include "services/vectors/sensor_frame_view.h"

namespace gravix {

inline constexpr int kTouchDetectors = 5;

// Sensor items a detector reads, by robot model.
struct TouchItems {
  int item;
  int partner;  // -1 when the range test uses the joint alone
};
TouchItems TouchItemsOf(int32_t model, int detector);
// Every item the detectors read, for the frame check.
bool TouchItemsPresent(const SensorFrameView& frame, int32_t model);

// The five detectors, fields of the Gravix object (Gravixsensor derives from this through
// GravixCore, which adds DetectTouch and the touch flag).
class TouchDetection {
 public:
  // Sets every detector to a 48-sample window firing below a mean of -480.
  void InitTouchDetectors();
  void ResetTouchDetectors();
  // Feeds detectors 0 to 4 in order; the first that fires empties all five windows, the later ones
  // are not fed on this frame. Returns true for a touch.
  bool FeedTouchDetectors(const SensorFrameView& frame, int32_t model);

  WindowDetector detector[kTouchDetectors];
};

}  // namespace gravix
