/*
 * Produces a foot point per leg from its phase and a horizontal step vector. A walk command passes
 * through ComputeStepTargets into target_, the blend or snap calls carry it into step_, and Point
 * applies step_ to the foot. Swing positions depend on the phase alone, but stance positions build
 * on foot_ and prevPhase_ from the previous call, so each leg has to be stepped in phase order.
 */
#include "objects/gaitra/gait/foot_trajectory.h"

#include <cmath>

namespace {
// Phases below this are swing, the rest stance; it also scales a stance phase difference to a
// fraction of the stance.
constexpr double kHalfTurn = 3.14159;
}  // namespace

FootTrajectory::FootTrajectory() : sharedProfile_(0) {
  // The pointers lead into this object's own array, so a memberwise copy would point at the
  // profiles of the source object.
  for (int leg = 0; leg < 4; ++leg) profile_[leg] = &ownProfiles_[leg];
  Reset();
}

FootTrajectory::FootTrajectory(const TrajectManager* shared) : sharedProfile_(1) {
  for (int leg = 0; leg < 4; ++leg) profile_[leg] = shared;
  Reset();
}

void FootTrajectory::Reset() {
  // The blend divides by this value, so it starts at 1.0 and not at 0.
  transitionTime_ = 1.0;
  speed_ = direction_ = turnRate_ = turnCentreLateral_ = turnCentreLongitudinal_ = 0.0;
  for (int leg = 0; leg < 4; ++leg) {
    recentreMark_[leg] = 0;
    stepHeight_[leg] = 0.0;
    prevPhase_[leg] = 0.0;
    activeLift_[leg] = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
      activeNeutral_[leg][axis] = 0.0;
      neutral_[leg][axis] = 0.0;
      step_[leg][axis] = 0.0;
      target_[leg][axis] = 0.0;
      foot_[leg][axis] = 0.0;
    }
  }
}

void FootTrajectory::SetNeutralPoint(int32_t leg, double a0, double a1, double a2) {
  neutral_[leg][0] = a0;
  neutral_[leg][1] = a1;
  neutral_[leg][2] = a2;
}

void FootTrajectory::ActivateNeutralPoint(int32_t leg) {
  for (int axis = 0; axis < 3; ++axis) activeNeutral_[leg][axis] = neutral_[leg][axis];
}

void FootTrajectory::ActivateNeutralPoints() {
  for (int leg = 0; leg < 4; ++leg) ActivateNeutralPoint(leg);
  // The turn part of a target depends on the neutral point, so the targets are stale until this
  // runs; ActivateNeutralPoint alone leaves that to its caller.
  ComputeStepTargets();
}

void FootTrajectory::ActivateStepHeights() {
  for (int leg = 0; leg < 4; ++leg) ActivateStepHeight(leg);
}

void FootTrajectory::SetWalkVelocity(double speed, double direction) {
  speed_ = speed;
  direction_ = direction;
}

void FootTrajectory::SetTurn(double rate, double centreLateral, double centreLongitudinal) {
  turnRate_ = rate;
  turnCentreLateral_ = centreLateral;
  turnCentreLongitudinal_ = centreLongitudinal;
}

// A positive turn rate turns about the vertical axis from axis 1 towards axis 2, so each foot's
// step gains the tangential velocity of its neutral point about the turn centre.
void FootTrajectory::ComputeStepTargets() {
  for (int leg = 0; leg < 4; ++leg) {
    const double* n = activeNeutral_[leg];
    // With speed 100, direction 0, turn rate 0.1 about (0,0) and a neutral point at 50 lateral and
    // 60 forward, the target is -6 lateral and 100 + 5 = 105 forward.
    target_[leg][1] = -speed_ * std::sin(direction_) - turnRate_ * (n[2] - turnCentreLongitudinal_);
    target_[leg][2] = speed_ * std::cos(direction_) + turnRate_ * (n[1] - turnCentreLateral_);
  }
}

void FootTrajectory::ClearWalkCommand() {
  speed_ = direction_ = turnRate_ = turnCentreLateral_ = turnCentreLongitudinal_ = 0.0;
  // Only the targets drop to 0 here; step_ keeps its value until a blend or snap brings it down.
  ComputeStepTargets();
}

void FootTrajectory::BlendSteps(double d) {
  for (int leg = 0; leg < 4; ++leg) BlendStep(d, leg);
}

void FootTrajectory::BlendStep(double d, int32_t leg) {
  for (int axis = 1; axis < 3; ++axis) {
    // A weighted mean of old step and target: from 0 towards 100 with transition time 400 and d =
    // 8, the step becomes 2, then 3.96. d must lie between 0 and transitionTime_; above that the
    // old step gets a negative weight and the result overshoots.
    step_[leg][axis] =
        (step_[leg][axis] * (transitionTime_ - d) + target_[leg][axis] * d) / transitionTime_;
  }
}

void FootTrajectory::SnapSteps() {
  for (int leg = 0; leg < 4; ++leg) SnapStep(leg);
}

void FootTrajectory::SnapStep(int32_t leg) {
  step_[leg][1] = target_[leg][1];
  step_[leg][2] = target_[leg][2];
}

void FootTrajectory::RecentreFoot(int32_t leg) {
  // The height in foot_[leg][0] is not changed, as Point sets it anew on each call.
  foot_[leg][1] = activeNeutral_[leg][1];
  foot_[leg][2] = activeNeutral_[leg][2];
}

const double* FootTrajectory::FootPoint(int32_t leg, int32_t stanceTime, double phase) {
  return Point(leg, stanceTime, phase, true, true);
}

const double* FootTrajectory::FootPointGrounded(int32_t leg, int32_t stanceTime, double phase) {
  return Point(leg, stanceTime, phase, false, true);
}

const double* FootTrajectory::FootPointFixedStance(int32_t leg, int32_t stanceTime, double phase) {
  return Point(leg, stanceTime, phase, true, false);
}

// In swing the horizontal point follows from the phase alone, so a recentred or stale foot is
// corrected there; in stance it is integrated from where the foot is, so a new step vector changes
// the rate from the current position on.
const double* FootTrajectory::Point(int32_t leg, int32_t stanceTime, double phase, bool lift,
                                    bool moveInStance) {
  const double* n = activeNeutral_[leg];
  const double* s = step_[leg];
  double* foot = foot_[leg];
  const double t = stanceTime;
  foot[0] = lift ? n[0] + profile_[leg]->Lift(phase) * activeLift_[leg] : n[0];
  if (phase < kHalfTurn) {
    if (recentreMark_[leg] != 0) {
      recentreMark_[leg] = 0;
      foot[1] = n[1];
      foot[2] = n[2];
    }
    // k is in seconds, so a step of 100 mm/s with a stance of 500 ms and an Advance of 0.5 puts
    // the foot 25 mm behind neutral.
    const double k = t * profile_[leg]->Advance(phase) / 1000.0;
    foot[1] = n[1] - s[1] * k;
    foot[2] = n[2] - s[2] * k;
  } else if (moveInStance) {
    // The share of the stance passed since the last call, in seconds: a hundredth of the half turn
    // in a 500 ms stance gives 0.005, which moves the foot 0.5 mm at 100 mm/s. A jump in phase
    // would move the foot by the whole jump, so SetLegPhase has to set the starting phase first.
    const double k = (t / 1000.0) * (phase - prevPhase_[leg]) / kHalfTurn;
    foot[1] -= s[1] * k;
    foot[2] -= s[2] * k;
  }
  // Recorded in swing and fixed stance too, so that the first moving stance frame measures from
  // the frame just before it.
  prevPhase_[leg] = phase;
  return foot;
}
