// FootTrajectory: turns each leg's phase into a foot point in the body frame (axis 0 up, axis 1
// lateral, axis 2 forward; mm). In swing the foot lifts and swings forward along the TrajectManager
// profiles; in stance it moves backward by the leg's step vector S (mm/s), which follows its target
// with a first-order blend.
//
// Neutral points and step heights are stored first and used only once activated; a walk command
// only takes effect through ComputeStepTargets and the blend. The foot points live here and are
// returned by address; the caller copies them.
#pragma once

#include <cstdint>

#include "objects/gaitra/gait/traject_manager.h"

class FootTrajectory {
 public:
  // Four profiles of its own.
  FootTrajectory();
  // One profile for all four legs; it stays with the caller and must outlive this object.
  explicit FootTrajectory(const TrajectManager* shared);
  FootTrajectory(const FootTrajectory&) = delete;
  FootTrajectory& operator=(const FootTrajectory&) = delete;

  // Transition time 1.0, every other value 0; the profiles stay.
  void Reset();

  void SetNeutralPoint(int32_t leg, double a0, double a1, double a2);
  void ActivateNeutralPoint(int32_t leg);
  void ActivateNeutralPoints();  // all legs, then ComputeStepTargets
  void SetStepHeight(int32_t leg, double height) { stepHeight_[leg] = height; }
  void ActivateStepHeight(int32_t leg) { activeLift_[leg] = stepHeight_[leg]; }
  void ActivateStepHeights();
  // Milliseconds of the blend; 1.0 when t <= 0.
  void SetTransitionTime(int32_t t) { transitionTime_ = t <= 0 ? 1.0 : static_cast<double>(t); }

  void SetWalkVelocity(double speed, double direction);
  void SetTurn(double rate, double centreLateral, double centreLongitudinal);
  void ComputeStepTargets();
  void ClearWalkCommand();  // no speed and no turn, then ComputeStepTargets

  // Moves the step vectors by the fraction d / transitionTime of their remaining difference.
  void BlendSteps(double d);
  void BlendStep(double d, int32_t leg);
  void SnapSteps();
  void SnapStep(int32_t leg);

  void SetLegPhase(int32_t leg, double phase) { prevPhase_[leg] = phase; }
  void RecentreFoot(int32_t leg);
  void MarkRecentre(int32_t leg) { recentreMark_[leg] = 1; }

  // The foot point of a leg at phase phi with the given stance duration (ms).
  const double* FootPoint(int32_t leg, int32_t stanceTime, double phase);
  // The same with the foot kept on the ground (no lift).
  const double* FootPointGrounded(int32_t leg, int32_t stanceTime, double phase);
  // The same, but the foot does not move in stance.
  const double* FootPointFixedStance(int32_t leg, int32_t stanceTime, double phase);

  double TransitionTime() const { return transitionTime_; }
  double Step(int32_t leg, int32_t axis) const { return step_[leg][axis]; }
  double StepTarget(int32_t leg, int32_t axis) const { return target_[leg][axis]; }
  double ActiveLift(int32_t leg) const { return activeLift_[leg]; }
  const double* ActiveNeutral(int32_t leg) const { return activeNeutral_[leg]; }
  const double* Foot(int32_t leg) const { return foot_[leg]; }

 private:
  const double* Point(int32_t leg, int32_t stanceTime, double phase, bool lift, bool moveInStance);

  TrajectManager ownProfiles_[4];
  const TrajectManager* profile_[4];
  [[maybe_unused]] int32_t sharedProfile_;  // 1 when one profile was handed in for all legs

  int32_t recentreMark_[4];
  double transitionTime_;
  double activeNeutral_[4][3];
  double neutral_[4][3];
  double stepHeight_[4];
  double speed_, direction_, turnRate_, turnCentreLateral_, turnCentreLongitudinal_;
  double prevPhase_[4];
  double activeLift_[4];
  double step_[4][3];    // axes 1 and 2 in use, mm/s; axis 0 stays 0
  double target_[4][3];  // what the blend moves step_ towards
  double foot_[4][3];
};
