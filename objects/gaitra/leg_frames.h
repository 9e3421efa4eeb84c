// GAITRA's frame makers: they turn the gait engine's state into the twelve leg joint angles of one
// 8 ms frame, blend between the standing pose and the gait when a walk starts or stops, and ramp
// the gains while the robot stands up from the neutral posture.
//
// A maker writes up to n frames (one per command vector in GAITRA) and ends the motion by setting
// busy to kCompleteDue or abort to kIncompleteDue; GAITRA then reports the result.
// Joint j = leg × 3 + joint.
#pragma once

#include <cstdint>

#include "objects/engine/motion_state.h"

class GaitEngine;

namespace gaitra {

// Motion states set by GAITRA's command handler; they select the frame maker.
enum MotionState : int32_t {
  kStateNone = 0,
  kStateStandUp = 1,        // "NToStand"
  kStateStopWalk = 3,       // "WalkToStand"
  kStateWalk = 5,           // "oWalking"
  kStateStartWalk = 6,      // "StandToWalk"
  kStateKick = 7,           // "oKicking"
  kStateHoldWalk = 9,       // "oSWalking", "WalkToWS", "WSToWalk"
  kStateStartSuspend = 10,  // "StandToWS"
  kStateStopSuspend = 11,   // "WSToStand"
};

// Standing pose of every leg, rad, and as the stand-up writes it, microradians.
inline constexpr double kStandingPose[3] = {-0.17453288888888888, 0.0, 0.5235986666666667};
inline constexpr int32_t kStandingPoseMicro[3] = {-174532, 0, 523598};
inline constexpr int32_t kBlendStart = 1000;  // ms of a start or stop blend
inline constexpr int32_t kStandUpEnd = 5001;  // ms after which the stand-up ends

// Where a frame goes: the command buffer in GAITRA, a recorder in tests.
class JointFrameWriter {
 public:
  virtual void Write(int32_t joint, int32_t frame, int32_t angle, uint8_t p, uint8_t i,
                     uint8_t d) = 0;

 protected:
  ~JointFrameWriter() = default;
};

// The fields of GAITRA a maker reads and changes.
struct MotionFields {
  motion_engine::Busy& busy;
  motion_engine::Abort& abort;
  int32_t& stepTarget;
  float& cycleTime;
};

bool HasFrameMaker(int32_t motionState);

class LegFrameMaker {
 public:
  explicit LegFrameMaker(GaitEngine* engine) : engine_(engine) {}

  // Frames of the maker of motionState written into out, at most n; 0 for a state without maker.
  int32_t Make(int32_t motionState, MotionFields f, JointFrameWriter& out, int32_t n);

  // The makers, one per motion state (HasFrameMaker). Each writes at most n frames and returns the
  // frames it played.
  int32_t MakeNToStandFrames(MotionFields f, JointFrameWriter& out, int32_t n);
  int32_t MakeStartWalkFrames(MotionFields f, JointFrameWriter& out, int32_t n);
  int32_t MakeStopWalkFrames(MotionFields f, JointFrameWriter& out, int32_t n);
  int32_t MakeWalkFrames(MotionFields f, JointFrameWriter& out, int32_t n);
  // As MakeWalkFrames, but the motion's last frame has all feet on the ground.
  int32_t MakeWSWalkFrames(MotionFields f, JointFrameWriter& out, int32_t n);

  // The blend countdowns, ms left; each returns to 1000 only when its blend completes, so an
  // aborted blend is continued by the next one.
  int32_t StartBlend() const { return startBlend_; }
  int32_t StopBlend() const { return stopBlend_; }

 private:
  int32_t WalkSteps(MotionFields f, JointFrameWriter& out, int32_t n, bool endOnHold);
  void WriteGaitFrame(JointFrameWriter& out, int32_t frame);
  // k ms of blend left: toward the gait pose as k falls (start) or toward standing (stop).
  void WriteStartBlend(JointFrameWriter& out, int32_t frame, int32_t k);
  void WriteStopBlend(JointFrameWriter& out, int32_t frame, int32_t k);
  void Abort(MotionFields f);

  GaitEngine* engine_;
  int32_t startBlend_ = kBlendStart;
  int32_t stopBlend_ = kBlendStart;
};

}  // namespace gaitra
