/*
 * Runs the gait one frame at a time: each step counts the legs in stance, then the mode decides
 * whether the clock runs, stands still or leaves one leg to a kick. In a running frame data flows
 * one way: clock phases to foot points, body motion to the body frame, and the frame to the leg
 * solvers, whose angles are then read out. Parameter sets enter through Apply, which stores their
 * values and either activates them at once or raises pending flags. Only StepGait clears those
 * flags, so deferred changes wait for as long as the gait stands.
 */
#include "objects/gaitra/gait/gait_engine.h"

#include <cmath>

namespace {

// Phase thresholds of the frame step, single-precision values widened to double.
constexpr double kStanceBegins = 3.141590118408203;   // a leg past this is in stance
// Half of the swing range, so a kick starts only in the first half of a swing: with a 250 ms
// swing, less than 125 ms after lift-off.
constexpr double kJustLifted = 1.5707950592041016;    // a kicking leg below this may start
// An eighth to three eighths of a turn, which is the middle half of the swing. With a 250 ms swing
// the window covers 63 to 187 ms after lift-off, so several 8 ms frames fall inside it.
constexpr double kMidSwingFrom = 0.7853975296020508;  // a pending foot change waits for
constexpr double kMidSwingTo = 2.3561925888061523;    // the middle of the leg's swing
static_assert(kStanceBegins == static_cast<double>(3.14159f));
static_assert(kJustLifted == static_cast<double>(1.570795f));

constexpr double kSwingGainsBelow = 3.141592;
constexpr double kDiagonalPush = 0.2617991765340169;  // 15 degrees
constexpr int32_t kForcedTransition = 3500;

int32_t ClampedTransition(int32_t milliseconds) { return milliseconds <= 0 ? 1 : milliseconds; }

}  // namespace

GaitEngine::GaitEngine() {
  LoadGaitPresets(slots_);
  current_ = &slots_[0];
  cycle_ = std::make_unique<GaitCycle>();
  feet_ = std::make_unique<FootTrajectory>();
  posture_ = std::make_unique<BodyPosture>();
  frame_ = std::make_unique<BodyTransform>();
  // The parts must be connected before the SelectApplyNow below, because that call already runs
  // the posture, the frame and the leg solvers once.
  frame_->SetTranslationSource(posture_->Translation());
  frame_->SetRotationSource(posture_->Rotation());
  kicks_[0] = std::make_unique<KickMotion>(0);
  kicks_[1] = std::make_unique<KickMotion>(1);
  for (int32_t leg = 0; leg < 4; ++leg) {
    legs_[leg] = std::make_unique<LegKinematics>(leg);
    legs_[leg]->SetTarget(frame_->LegTarget(leg));
  }
  SelectApplyNow(1, 0);
}

int32_t GaitEngine::SelectParamSet(int32_t index) {
  int32_t slot = kFallbackParamSlot;
  const int32_t valid = ParamSlotOfIndex(index, &slot);
  // The current set changes even when the index is reported as invalid. GetJointGains reads
  // through this pointer, so the gains switch here, before anything is applied.
  current_ = &slots_[slot];
  return valid;
}

int32_t GaitEngine::SelectApply(int32_t index, int32_t forceTransition) {
  const int32_t valid = SelectParamSet(index);
  ApplyParamSet(forceTransition);
  return valid;
}

int32_t GaitEngine::SelectApplyNow(int32_t index, int32_t forceTransition) {
  const int32_t valid = SelectParamSet(index);
  ApplyParamSetNow(forceTransition);
  return valid;
}

int32_t GaitEngine::UseParamSet(LocomoParamStruct* set) {
  // The check comes before current_ is touched, so a refused set leaves the old one in force. An
  // accepted set is kept by pointer and read again at each gain query.
  if (set == nullptr || !ParamSetIsUsable(*set)) return 0;
  current_ = set;
  ApplyParamSet(0);
  return 1;
}

int32_t GaitEngine::UseParamSetNow(LocomoParamStruct* set) {
  if (set == nullptr || !ParamSetIsUsable(*set)) return 0;
  current_ = set;
  ApplyParamSetNow(0);
  return 1;
}

void GaitEngine::ApplyParamSet(int32_t forceTransition) { Apply(false, forceTransition); }

void GaitEngine::ApplyParamSetNow(int32_t forceTransition) { Apply(true, forceTransition); }

// The order matters: an immediate application recentres the feet on the neutral points still
// active before it, and hands the posture the profile type stored by the previous application.
void GaitEngine::Apply(bool now, int32_t forceTransition) {
  const LocomoParamStruct& p = *current_;
  for (int32_t leg = 0; leg < 4; ++leg) {
    cycle_->SetPhaseOffset(leg, static_cast<double>(p.phaseOffset[leg]));
    cycle_->SetSwingTime(leg, p.swingTime[leg]);
  }
  cycle_->SetPeriod(p.cyclePeriod);
  if (now) {
    posture_->ActivateProfileType();
    cycle_->PrepareCycle();
  } else {
    cyclePending_ = 1;
  }
  // In a deferred application the clock has not been prepared again, so these are still the stance
  // times of the running cycle; StepGait copies the new ones at the wrap.
  for (int32_t leg = 0; leg < 4; ++leg) stanceTime_[leg] = cycle_->StanceTime(leg);

  const int32_t transition = forceTransition != 0 ? kForcedTransition : p.transitionTime;
  feet_->SetTransitionTime(transition);
  transitionTime_ = ClampedTransition(transition);

  for (int32_t leg = 0; leg < 4; ++leg) {
    const float* n = p.neutralPoint[leg];
    feet_->SetNeutralPoint(leg, n[0], n[1], n[2]);
    if (now) {
      feet_->RecentreFoot(leg);
    } else {
      feet_->MarkRecentre(leg);
    }
  }
  for (int32_t leg = 0; leg < 4; ++leg) {
    feet_->SetStepHeight(leg, p.stepHeight[leg]);
    if (!now) footPending_[leg] = 1;
  }
  if (now) {
    feet_->ActivateNeutralPoints();
    feet_->ActivateStepHeights();
  }

  frame_->SetTranslationOffset(p.translationOffset[0], p.translationOffset[1],
                               p.translationOffset[2]);
  frame_->SetHeightVector(p.heightVector[0], p.heightVector[1], p.heightVector[2]);
  frame_->SetRotationOffset(p.rotationOffset[0], p.rotationOffset[1], p.rotationOffset[2]);
  posture_->SetBodyHeight(p.heightVector[0]);
  posture_->SetTranslationAmplitude(p.motionTranslation[0], p.motionTranslation[1],
                                    p.motionTranslation[2]);
  posture_->SetRotationAmplitude(p.motionRotation[0], p.motionRotation[1], p.motionRotation[2]);
  if (now) {
    frame_->Activate();
    posture_->ActivateAmplitudes();
  } else {
    bodyPending_ = 1;
  }
  posture_->SetProfileType(p.motionProfile);
  posture_->SetPhaseOffset(p.motionPhase);

  // A step of 0 ms recomputes the phases with the prepared timing. It also folds the time into a
  // shorter period: 900 ms in a new 600 ms cycle becomes 300.
  cycle_->AdvanceCycle(0);
  cyclePhase_ = cycle_->CyclePhase();
  for (int32_t leg = 0; leg < 4; ++leg) feet_->SetLegPhase(leg, cycle_->LegPhase(leg));
  for (int32_t leg = 0; leg < 4; ++leg) {
    frame_->SetFootPoint(leg,
                         feet_->FootPoint(leg, cycle_->StanceTime(leg), cycle_->LegPhase(leg)));
  }
  PoseAndSolve();
}

int32_t GaitEngine::StepFrame(int32_t dt) {
  CountStances();
  switch (mode_) {
    case GaitMode::KickPending0:
    case GaitMode::KickPending1: {
      const int32_t side = mode_ == GaitMode::KickPending0 ? 0 : 1;
      // This is the phase of the previous frame. Until it qualifies, the break leads on to
      // StepGait, so the gait keeps running towards the lift-off.
      if (legPhase_[side] < kJustLifted) {
        mode_ = side == 0 ? GaitMode::Kicking0 : GaitMode::Kicking1;
        // 3 - side gives the opposite rear leg: leg 3 for side 0, leg 2 for side 1. Returning here
        // skips the solvers, which would overwrite the push.
        PushDiagonalLeg(3 - side);
        return cycleTime_;
      }
      break;
    }
    case GaitMode::Kicking0:
    case GaitMode::Kicking1: {
      const int32_t side = mode_ == GaitMode::Kicking0 ? 0 : 1;
      // While the kick runs its angles go straight to the leg, and the other legs keep theirs
      // because nothing is solved. When it ends, the saved mode returns and the gait moves on in
      // this same frame from the phase where the clock stood.
      if (kicks_[side]->Step(dt) == 0) {
        for (int32_t joint = 0; joint < 3; ++joint)
          legs_[side]->SetAngle(joint, kicks_[side]->Angle(joint));
        return cycleTime_;
      }
      mode_ = savedMode_;
      break;
    }
    case GaitMode::Stopping:
      // The count comes from the phases of the last frame, so the halt takes effect before the
      // clock moves again and the feet stay where they were solved.
      if (legsInStance_ == 4) mode_ = GaitMode::Halted;
      break;
    case GaitMode::Halted:
    case GaitMode::Walking: break;
  }
  if (mode_ == GaitMode::Halted) {
    // The foot points and the cycle phase stay as last set; only the body pose is recomputed, so
    // changes to it still reach the joints while the clock stands.
    posture_->Update();
    frame_->Apply();
    SolveLegs();
    return cycleTime_;
  }
  StepGait(dt);
  return cycleTime_;
}

// Counts the legs whose phase, as of the previous frame, is past pi, and the swing-to-stance
// transitions.
void GaitEngine::CountStances() {
  legsInStance_ = 0;
  for (int32_t leg = 0; leg < 4; ++leg) {
    // The clock gives 3.14159 at the first instant of stance, just under this threshold of about
    // 3.14159012, so that instant still counts as swing.
    if (legPhase_[leg] > kStanceBegins) {
      if (inStance_[leg] == 0) ++stanceEntries_;
      ++legsInStance_;
      inStance_[leg] = 1;
    } else {
      inStance_[leg] = 0;
    }
  }
}

// The rear leg diagonal to the kicking leg braces: its knee, then its fore-aft joint, move further
// from zero.
void GaitEngine::PushDiagonalLeg(int32_t leg) {
  for (int32_t joint : {2, 0}) {
    // An angle of exactly zero is pushed to the negative side. For example 0.5 becomes about 0.762
    // and -0.5 about -0.762.
    const double angle = legs_[leg]->Angle(joint);
    legs_[leg]->SetAngle(joint, angle > 0.0 ? angle + kDiagonalPush : angle - kDiagonalPush);
  }
}

void GaitEngine::StepGait(int32_t dt) {
  // The blend receives exactly the time it has left, never more: 20 ms at 8 ms a frame is passed
  // on as 8, 8 and 4.
  if (dt < blendRemaining_) {
    feet_->BlendSteps(dt);
    blendRemaining_ -= dt;
  } else {
    if (blendRemaining_ > 0) feet_->BlendSteps(blendRemaining_);
    blendRemaining_ = 0;
  }
  cycleTime_ = cycle_->AdvanceCycle(dt);
  ReadPhases();
  // The phase only falls when the time passes the end of the period: in a 1000 ms cycle, 992 ms
  // plus 8 gives time 0, and the phase drops from about 6.23 to 0.
  if (cyclePhase_ < prevCyclePhase_) {  // the cycle wrapped
    if (cyclePending_ == 1) {
      posture_->ActivateProfileType();
      posture_->ActivatePhaseOffset();
      cycle_->PrepareCycle();
      cyclePending_ = 0;
      // The phases read above belong to the old timing. They are computed and read again so that
      // the foot points of this frame already match the new one.
      cycle_->AdvanceCycle(0);
      ReadPhases();
      for (int32_t leg = 0; leg < 4; ++leg) stanceTime_[leg] = cycle_->StanceTime(leg);
    }
    if (bodyPending_ == 1) {
      frame_->Activate();
      posture_->ActivateAmplitudes();
      bodyPending_ = 0;
    }
  }
  for (int32_t leg = 0; leg < 4; ++leg) {
    // Each leg waits for its own swing, so its neutral point and step height change while the foot
    // is in the air and not while it carries load.
    if (footPending_[leg] == 1 && legPhase_[leg] > kMidSwingFrom && legPhase_[leg] < kMidSwingTo) {
      footPending_[leg] = 0;
      feet_->ActivateNeutralPoint(leg);
      feet_->ActivateStepHeight(leg);
    }
  }
  // Stored after any change of timing, so the next wrap test compares two phases of the same
  // period.
  prevCyclePhase_ = cyclePhase_;
  for (int32_t leg = 0; leg < 4; ++leg) {
    frame_->SetFootPoint(leg, feet_->FootPoint(leg, stanceTime_[leg], legPhase_[leg]));
  }
  PoseAndSolve();
}

void GaitEngine::ReadPhases() {
  cyclePhase_ = cycle_->CyclePhase();
  for (int32_t leg = 0; leg < 4; ++leg) legPhase_[leg] = cycle_->LegPhase(leg);
}

int32_t GaitEngine::HoldFrame() {
  // Holds only until the next StepFrame, which counts again from the phases.
  legsInStance_ = 4;
  for (int32_t leg = 0; leg < 4; ++leg) {
    frame_->SetFootPoint(leg, feet_->FootPointGrounded(leg, stanceTime_[leg], legPhase_[leg]));
  }
  PoseAndSolve();
  return cycleTime_;
}

void GaitEngine::PoseAndSolve() {
  // The order follows the data: the posture needs the phase, the frame takes its translation and
  // rotation from the posture, and the solvers take their targets from the frame.
  posture_->SetCyclePhase(cyclePhase_);
  posture_->Update();
  frame_->Apply();
  SolveLegs();
}

// The statuses are not used: each solver keeps or clamps its angles itself.
void GaitEngine::SolveLegs() {
  for (int32_t leg = 0; leg < 4; ++leg) legs_[leg]->SolveLegIK();
}

// The solved angles stay inside the joint limits; kick angles and the braced leg are set without
// them on purpose (a kick's angles are refused beyond pi when it is started).
double GaitEngine::GetJointAngle(int32_t leg, int32_t joint) const {
  if (joint < 0 || joint > 2) return 0.0;
  return legs_[leg]->Angle(joint);
}

void GaitEngine::GetJointGains(int32_t leg, int32_t joint, int32_t* p, int32_t* i,
                               int32_t* d) const {
  // For a joint out of range the three outputs are left untouched, so the caller must not rely on
  // them.
  if (joint < 0 || joint > 2) return;
  const uint8_t* gains =
      legPhase_[leg] < kSwingGainsBelow ? current_->swingGains : current_->stanceGains;
  *p = gains[joint];
  *i = gains[3 + joint];
  *d = gains[6 + joint];
}

void GaitEngine::StartWalking() {
  // A start while Stopping is ignored too; walking can begin again only once the halt is reached.
  if (mode_ != GaitMode::Halted) return;
  mode_ = GaitMode::Walking;
  blendRemaining_ = transitionTime_;
}

void GaitEngine::StopWalking() {
  if (mode_ != GaitMode::Halted) mode_ = GaitMode::Stopping;
}

int32_t GaitEngine::StartKick(int32_t side, double kickAngle) {
  if (mode_ != GaitMode::Halted && mode_ != GaitMode::Stopping && mode_ != GaitMode::Walking)
    return 0;
  if (!std::isfinite(kickAngle) || std::fabs(kickAngle) > kMaxKickAngle) return 0;
  kicks_[side]->SetKickAngle(kickAngle);
  // From Halted the clock must run for the leg to lift, and after the kick that leg is still in
  // mid-swing. Saving Stopping lets the gait carry on until all four legs are in stance, and then
  // halt.
  savedMode_ = mode_ == GaitMode::Halted ? GaitMode::Stopping : mode_;
  mode_ = side == 0 ? GaitMode::KickPending0 : GaitMode::KickPending1;
  return 1;
}

void GaitEngine::CancelKick() {
  if (mode_ != GaitMode::KickPending0 && mode_ != GaitMode::KickPending1 &&
      mode_ != GaitMode::Kicking0 && mode_ != GaitMode::Kicking1) {
    return;  // no kick: savedMode belongs to an earlier kick
  }
  // Without the reset, the next kick would resume at the elapsed time of the one cut short.
  kicks_[0]->Reset();
  kicks_[1]->Reset();
  mode_ = savedMode_;
}

void GaitEngine::SetWalkVelocity(double speed, double direction) {
  feet_->SetWalkVelocity(speed, direction);
}

void GaitEngine::SetTurn(double rate, double centreLateral, double centreLongitudinal) {
  feet_->SetTurn(rate, centreLateral, centreLongitudinal);
}

void GaitEngine::ApplyWalkCommand() {
  feet_->ComputeStepTargets();
  // Restarts the full blend even if one is under way; StepGait uses it up.
  blendRemaining_ = transitionTime_;
}

void GaitEngine::StopStepsNow() {
  feet_->ClearWalkCommand();
  feet_->SnapSteps();
}

// The blend and the foot trajectory share one transition time, so a time of zero or less still
// gives a (one-step) blend instead of none at all.
void GaitEngine::SetTransitionTime(int32_t milliseconds) {
  // A blend already running keeps its remaining time; the new value counts from the next
  // StartWalking or ApplyWalkCommand.
  feet_->SetTransitionTime(milliseconds);
  transitionTime_ = ClampedTransition(milliseconds);
}

void GaitEngine::SetGravityVector(double g0, double g1, double g2) {
  // With the input disabled the arguments are ignored and gravity points straight down the body's
  // vertical axis.
  if (gravityInput_ == 1) {
    posture_->SetGravityVector(g0, g1, g2);
  } else {
    posture_->SetGravityVector(-1.0, 0.0, 0.0);
  }
  posture_->SetSecondVector(0.0, 0.0, 0.0);
}

// Measured against the period the clock runs on, which a deferred set has not yet replaced.
int32_t GaitEngine::TimeToMidSwing(int32_t leg) const {
  // With a swing starting at 0 and lasting 250 ms, the middle is at 125; at time 200 that gives
  // -75, and adding a 1000 ms period gives 925.
  int32_t t = cycle_->MidSwingTime(leg) - cycleTime_;
  if (t < 0) t += cycle_->EffectivePeriod();
  return t;
}
