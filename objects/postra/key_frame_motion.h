// The frame arithmetic of POSTRA's motions: from a start pose toward key frames, 8 ms per frame,
// with the gains each motion asks for. It knows nothing of buffers or services; the POSTRA object
// derives from it, so its fields are the object's, and writes what it produces into its joint
// command buffers.
#pragma once

#include <cstdint>

#include "objects/postra/key_frame.h"
#include "objects/postra/key_frame_data.h"

namespace postra {

inline constexpr int32_t kFrameMs = 8;
inline constexpr int32_t kPhaseMs = 3600;     // each phase of the two-phase motions
inline constexpr int32_t kFallDownMs = 1500;  // NToFD

struct JointCommand {
  int32_t angle;
  uint8_t p, i, d;
};

// True while the running get-up group is the one chosen for the upright class (false at load).
// Process-wide: it belongs to the program, not to one object.
extern bool uprightSequence;

// trunc(target * w + start * (1 - w)) in double precision, truncated toward zero.
int32_t Interpolate(int32_t start, int32_t target, double w);

class KeyFrameMotion {
 public:
  explicit KeyFrameMotion(const KeyFrameTables& tables);

  // Starts motion m (a motion index) from the measured pose with the attitude measured now.
  void BeginMotion(int32_t motionIndex, const KeyFrame& measuredPose, int attitudeClass);

  // Computes the next frame of the running motion into out[18]. lastSlot says that this frame
  // fills the buffer. Returns true when this is the motion's last frame.
  bool NextFrame(const KeyFrame& measuredPose, int attitudeClass, bool lastSlot, JointCommand* out);

  int32_t phase = 0;    // 0 or 1: first or second half of the two-phase motions
  int32_t elapsed = 0;  // milliseconds played in the motion or key frame
  int32_t motionIndex = 0;
  int32_t getUpStep = 0;          // key frame 0 to 3 within the get-up group
  int32_t getUpClass = 0;         // attitude class the get-up group was chosen for
  const KeyFrame* getUpKeyFrame;  // the key frame being approached
  KeyFrame currentPose{};         // the pose the interpolation starts from

 private:
  bool TwoPhase(JointCommand* out);
  bool ToPose(const KeyFrame& target, int32_t durationMs, bool limpLegs, JointCommand* out);
  bool HoldStation(bool lastSlot, JointCommand* out);
  bool GetUp(const KeyFrame& measuredPose, int attitudeClass, JointCommand* out);
  void ChooseGroup(int attitudeClass);
  void TableGains(JointCommand* out, bool limpLegs) const;

  const KeyFrameTables& tables_;
};

}  // namespace postra
