// GaitEngine: the walking core that GAITRA creates once and drives one 8 ms frame at a time.
//
// It owns fourteen parameter sets and the gait model: the gait clock (GaitCycle), the foot paths
// (FootTrajectory), the body's periodic motion and base pose (BodyPosture, BodyTransform), one
// inverse-kinematics solver per leg (LegKinematics) and the two front-leg kicks (KickMotion). Each
// frame advances the clock, moves the four foot points, applies the body motion and the body frame
// and solves each leg; GAITRA then reads twelve joint angles (GetJointAngle) and their gains
// (GetJointGains). Between frames it takes walk commands, parameter-set changes, the start of the
// gait and kick requests.
//
// Body frame: axis 0 up, axis 1 lateral (positive on the side of legs 0 and 2), axis 2 forward;
// legs 0 and 1 front, 2 and 3 rear; mm, rad, ms; double precision throughout.
//
// Contract with the caller:
//  - A set from outside (UseParamSet) is refused, and nothing changes, unless ParamSetIsUsable
//    accepts it; the caller passes its walk fields on only when UseParamSet returned 1.
//  - A kick whose angle is not finite or beyond half a turn is refused (StartKickLeg0/1 return 0).
//  - An emergency stop or an aborted motion must end a pending or running kick with CancelKick.
//  - GetJointAngle returns angles inside the joint's limits, so they convert to integers safely.
//  - No allocation after construction; single-threaded.
#pragma once

#include <cstdint>
#include <memory>

#include "objects/gaitra/gait/body_posture.h"
#include "objects/gaitra/gait/body_transform.h"
#include "objects/gaitra/gait/foot_trajectory.h"
#include "objects/gaitra/gait/gait_cycle.h"
#include "objects/gaitra/gait/kick_motion.h"
#include "objects/gaitra/gait/leg_kinematics.h"
#include "objects/gaitra/gait/param_sets.h"
#include "objects/gaitra/locomo_param.h"

enum class GaitMode : int32_t {
  Halted = -1,       // the clock stands; each frame re-solves the current pose
  Stopping = 0,      // the gait runs until all four legs are in stance in one frame, then Halted
  Walking = 1,       // the gait runs
  KickPending0 = 2,  // the gait runs until leg 0 has just lifted off, then Kicking0
  KickPending1 = 3,  // the same for leg 1
  Kicking0 = -2,     // the first kick drives leg 0; the clock stands
  Kicking1 = -3,     // the second kick drives leg 1; the clock stands
};

// Largest kick angle accepted, rad.
inline constexpr double kMaxKickAngle = 3.141592;

class GaitEngine {
 public:
  // Builds the parts and the sets, then selects set 1 and applies it at once.
  GaitEngine();
  GaitEngine(const GaitEngine&) = delete;
  GaitEngine& operator=(const GaitEngine&) = delete;

  // Parameter sets. The select operations return 1 for an index 1 to 15, else 0 (set 8 is used).
  int32_t SelectParamSet(int32_t index);
  int32_t SelectApply(int32_t index, int32_t forceTransition);
  int32_t SelectApplyNow(int32_t index, int32_t forceTransition);
  // The caller's set becomes current (the caller keeps it alive) and is applied; 0 when refused.
  int32_t UseParamSet(LocomoParamStruct* set);
  int32_t UseParamSetNow(LocomoParamStruct* set);
  // Applies the current set; changes that would make a joint jump wait for a safe moment: the
  // cycle timing and body-motion profile for the next cycle wrap, each leg's neutral point and
  // step height for its next mid-swing. A nonzero forceTransition blends over 3500 ms.
  void ApplyParamSet(int32_t forceTransition);
  // The same with everything at once.
  void ApplyParamSetNow(int32_t forceTransition);

  // One frame of dt ms (0 re-solves the pose without moving the clock); returns the cycle time.
  int32_t StepFrame(int32_t dt);
  // Re-solves the pose at the current phases with all feet on the ground; returns the cycle time.
  int32_t HoldFrame();

  double GetJointAngle(int32_t leg, int32_t joint) const;
  void GetJointGains(int32_t leg, int32_t joint, int32_t* p, int32_t* i, int32_t* d) const;

  void StartWalking();
  void StopWalking();
  // Arm a kick of leg 0 (leg 1) from Halted, Stopping or Walking; 1 when armed, 0 when ignored.
  int32_t StartKickLeg0(double kickAngle) { return StartKick(0, kickAngle); }
  int32_t StartKickLeg1(double kickAngle) { return StartKick(1, kickAngle); }
  // Ends a pending or running kick and returns to the mode the kick was started from.
  void CancelKick();

  void SetWalkVelocity(double speed, double direction);
  void SetTurn(double rate, double centreLateral, double centreLongitudinal);
  void ApplyWalkCommand();
  void StopStepsNow();

  int32_t StanceEntries() const { return stanceEntries_; }
  void ResetStanceEntries() { stanceEntries_ = 0; }
  double LegPhase(int32_t leg) const { return legPhase_[leg]; }
  int32_t TimeToMidSwingLeg0() const { return TimeToMidSwing(0); }
  int32_t TimeToMidSwingLeg1() const { return TimeToMidSwing(1); }
  GaitMode Mode() const { return mode_; }
  int32_t LegsInStance() const { return legsInStance_; }

  void DisableGravityInput() { gravityInput_ = 0; }
  void EnableGravityInput() { gravityInput_ = 1; }
  void SetGravityVector(double g0, double g1, double g2);

  // Single settings, stored like those of a set and activated the same way.
  void SetPhaseOffset(int32_t leg, double fraction) { cycle_->SetPhaseOffset(leg, fraction); }
  void SetSwingTime(int32_t leg, int32_t milliseconds) { cycle_->SetSwingTime(leg, milliseconds); }
  void SetCyclePeriod(int32_t milliseconds) { cycle_->SetPeriod(milliseconds); }
  void SetTransitionTime(int32_t milliseconds);
  void SetNeutralPoint(int32_t leg, double a0, double a1, double a2) {
    feet_->SetNeutralPoint(leg, a0, a1, a2);
  }
  void SetStepHeight(int32_t leg, double height) { feet_->SetStepHeight(leg, height); }
  void SetTranslationOffset(double x0, double x1, double x2) {
    frame_->SetTranslationOffset(x0, x1, x2);
  }
  void SetHeightVector(double x0, double x1, double x2) { frame_->SetHeightVector(x0, x1, x2); }
  void SetRotationOffset(double x0, double x1, double x2) { frame_->SetRotationOffset(x0, x1, x2); }
  void SetMotionTranslation(double a0, double a1, double a2) {
    posture_->SetTranslationAmplitude(a0, a1, a2);
  }
  void SetMotionRotation(double a0, double a1, double a2) {
    posture_->SetRotationAmplitude(a0, a1, a2);
  }

  // Read-outs of the model.
  const LocomoParamStruct* Current() const { return current_; }
  const LocomoParamStruct& Slot(int32_t slot) const { return slots_[slot]; }
  const GaitCycle& Cycle() const { return *cycle_; }
  const FootTrajectory& Feet() const { return *feet_; }
  const BodyPosture& Posture() const { return *posture_; }
  const BodyTransform& Frame() const { return *frame_; }
  const LegKinematics& Leg(int32_t leg) const { return *legs_[leg]; }
  const KickMotion& Kick(int32_t side) const { return *kicks_[side]; }
  GaitMode SavedMode() const { return savedMode_; }
  int32_t TransitionTime() const { return transitionTime_; }
  int32_t BlendRemaining() const { return blendRemaining_; }
  int32_t CyclePending() const { return cyclePending_; }
  int32_t BodyPending() const { return bodyPending_; }
  int32_t FootPending(int32_t leg) const { return footPending_[leg]; }
  int32_t StanceTime(int32_t leg) const { return stanceTime_[leg]; }
  double CyclePhase() const { return cyclePhase_; }
  int32_t CycleTime() const { return cycleTime_; }

 private:
  void Apply(bool now, int32_t forceTransition);
  int32_t StartKick(int32_t side, double kickAngle);
  void CountStances();
  void PushDiagonalLeg(int32_t leg);
  void StepGait(int32_t dt);
  void ReadPhases();
  void PoseAndSolve();
  void SolveLegs();
  int32_t TimeToMidSwing(int32_t leg) const;

  LocomoParamStruct* current_ = nullptr;
  std::unique_ptr<GaitCycle> cycle_;
  std::unique_ptr<FootTrajectory> feet_;
  std::unique_ptr<BodyPosture> posture_;
  std::unique_ptr<BodyTransform> frame_;
  std::unique_ptr<LegKinematics> legs_[4];
  std::unique_ptr<KickMotion> kicks_[2];
  GaitMode mode_ = GaitMode::Halted;
  GaitMode savedMode_ = GaitMode::Halted;
  int32_t legsInStance_ = 4;
  int32_t gravityInput_ = 0;
  int32_t blendRemaining_ = 0;
  int32_t cyclePending_ = 0;
  int32_t footPending_[4] = {};
  int32_t bodyPending_ = 0;
  int32_t transitionTime_ = 0;
  int32_t inStance_[4] = {};
  int32_t stanceEntries_ = 0;
  int32_t stanceTime_[4] = {};
  double legPhase_[4] = {};
  double cyclePhase_ = 0.0;
  double prevCyclePhase_ = 0.0;
  int32_t cycleTime_ = 0;
  LocomoParamStruct slots_[kParamSlotCount];
};
