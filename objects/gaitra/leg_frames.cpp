/*
 * Plays a leg motion frame by frame: Make picks a maker by motion state, and the maker steps or
 * holds the gait engine, then writes twelve joint angles with their gains. MotionFields is passed
 * by value but holds references, so changes to busy, abort, stepTarget and cycleTime land in the
 * caller's fields. The maker loops stop at n frames or as soon as the motion has ended. The two
 * blend countdowns outlive a call, which lets a blend span many one-frame buffers.
 */
#include "objects/gaitra/leg_frames.h"

#include "objects/gaitra/gait/gait_engine.h"

namespace gaitra {
namespace {

using motion_engine::Busy;

// A maker does nothing more once the motion has ended either way.
bool Ended(const MotionFields& f) {
  return f.abort == motion_engine::Abort::kIncompleteDue || f.busy == Busy::kCompleteDue;
}

struct Gains {
  uint8_t p, i, d;
};

// Gains of the stand-up by the milliseconds played: limp, then a short hold, then firm.
Gains StandUpGains(int32_t played) {
  // The time passed in already includes the current frame. Counted from 0 in steps of 8, frame 375
  // (3000 ms) is the first of the hold and frame 500 (4000 ms) the first firm one.
  if (played < 3000) return {0, 128, 0};
  if (played < 4000) return {1, 0, 0};
  return {35, 4, 5};
}

}  // namespace

// Must list the same states as the switch in Make; a state added to one needs adding to the other.
bool HasFrameMaker(int32_t motionState) {
  switch (motionState) {
    case kStateStandUp:
    case kStateStopWalk:
    case kStateStopSuspend:
    case kStateWalk:
    case kStateKick:
    case kStateStartWalk:
    case kStateStartSuspend:
    case kStateHoldWalk: return true;
    default: return false;
  }
}

// The suspend states share the makers of the plain walk, and with them the same blend countdowns.
int32_t LegFrameMaker::Make(int32_t motionState, MotionFields f, JointFrameWriter& out, int32_t n) {
  switch (motionState) {
    case kStateStandUp: return MakeNToStandFrames(f, out, n);
    case kStateStopWalk:
    case kStateStopSuspend: return MakeStopWalkFrames(f, out, n);
    case kStateWalk:
    case kStateKick: return MakeWalkFrames(f, out, n);
    case kStateStartWalk:
    case kStateStartSuspend: return MakeStartWalkFrames(f, out, n);
    case kStateHoldWalk: return MakeWSWalkFrames(f, out, n);
    default: return 0;
  }
}

// A running stand-up plays to its end whatever is asked of it; only an abort requested while idle
// ends here, with one more frame.
int32_t LegFrameMaker::MakeNToStandFrames(MotionFields f, JointFrameWriter& out, int32_t n) {
  int32_t written = 0;
  if (n <= 0 || Ended(f)) return 0;
  while (written < n && !Ended(f)) {
    // Here stepTarget is a clock in milliseconds, whereas the walk makers read it as a number of
    // stance entries. Counted from 0, it first reaches kStandUpEnd at 5008, so the stand-up takes
    // 626 frames.
    f.stepTarget += 8;
    if (f.busy == Busy::kRunning) {
      if (f.stepTarget >= kStandUpEnd) f.busy = Busy::kCompleteDue;
    } else if (f.abort == motion_engine::Abort::kRequested) {
      f.abort = motion_engine::Abort::kIncompleteDue;
    }
    // The target pose is the same from the first frame on; the gains alone make the rise gradual.
    const Gains g = StandUpGains(f.stepTarget);
    for (int32_t leg = 0; leg < 4; ++leg) {
      for (int32_t j = 0; j < 3; ++j) {
        out.Write(leg * 3 + j, written, kStandingPoseMicro[j], g.p, g.i, g.d);
      }
    }
    ++written;
  }
  return written;
}

int32_t LegFrameMaker::MakeStartWalkFrames(MotionFields f, JointFrameWriter& out, int32_t n) {
  int32_t written = 0;
  if (n <= 0 || Ended(f)) return 0;
  // A new blend aims at the pose of the current phase; a continued one keeps its old target.
  if (startBlend_ == kBlendStart) f.cycleTime = static_cast<float>(engine_->StepFrame(0));
  while (written < n && !Ended(f)) {
    if (f.abort == motion_engine::Abort::kRequested) {
      Abort(f);  // the buffer keeps the angles it held when last sent
    } else if (f.busy == Busy::kRunning) {
      // The countdown is lowered after writing, so the blend runs from k = 1000, exactly the
      // standing pose, to k = 8, which is 99.2% gait: 125 frames.
      WriteStartBlend(out, written, startBlend_);
      startBlend_ -= 8;
      if (startBlend_ <= 0) {
        startBlend_ = kBlendStart;
        f.busy = Busy::kCompleteDue;
      }
    }
    ++written;
  }
  return written;
}

int32_t LegFrameMaker::MakeStopWalkFrames(MotionFields f, JointFrameWriter& out, int32_t n) {
  int32_t written = 0;
  if (n <= 0 || Ended(f)) return 0;
  while (written < n && !Ended(f)) {
    if (f.abort == motion_engine::Abort::kRequested) {
      engine_->ApplyWalkCommand();
      f.cycleTime = static_cast<float>(engine_->HoldFrame());
      // First the walk goes on until enough stance entries are counted, then the branch below
      // blends from the held gait pose to standing. A stop request lowers stepTarget to 1, which
      // brings the blend forward.
      Abort(f);
    } else if (f.busy == Busy::kRunning && engine_->StanceEntries() < f.stepTarget) {
      engine_->ApplyWalkCommand();
      f.cycleTime = static_cast<float>(engine_->StepFrame(8));
      WriteGaitFrame(out, written);
    } else if (f.busy == Busy::kRunning) {
      f.cycleTime = static_cast<float>(engine_->HoldFrame());
      WriteStopBlend(out, written, stopBlend_);
      stopBlend_ -= 8;
      if (stopBlend_ <= 0) {
        stopBlend_ = kBlendStart;
        f.busy = Busy::kCompleteDue;
      }
    }
    ++written;
  }
  return written;
}

int32_t LegFrameMaker::MakeWalkFrames(MotionFields f, JointFrameWriter& out, int32_t n) {
  return WalkSteps(f, out, n, false);
}

int32_t LegFrameMaker::MakeWSWalkFrames(MotionFields f, JointFrameWriter& out, int32_t n) {
  return WalkSteps(f, out, n, true);
}

// Shared by walking, kicking and the walks that end on a held pose.
int32_t LegFrameMaker::WalkSteps(MotionFields f, JointFrameWriter& out, int32_t n, bool endOnHold) {
  int32_t written = 0;
  if (n <= 0 || Ended(f)) return 0;
  while (written < n && !Ended(f)) {
    if (f.abort == motion_engine::Abort::kRequested) {
      engine_->ApplyWalkCommand();
      f.cycleTime = static_cast<float>(engine_->HoldFrame());  // all feet on the ground
      Abort(f);
      WriteGaitFrame(out, written);
    } else if (f.busy == Busy::kRunning) {
      engine_->ApplyWalkCommand();
      f.cycleTime = static_cast<float>(engine_->StepFrame(8));
      // Tested after the step, so a motion whose target is already met still plays one frame.
      if (engine_->StanceEntries() >= f.stepTarget) {
        // The hold must come before WriteGaitFrame, which reads the angles from the engine; that
        // makes the held pose the last frame sent.
        if (endOnHold) f.cycleTime = static_cast<float>(engine_->HoldFrame());
        f.busy = Busy::kCompleteDue;
      }
      WriteGaitFrame(out, written);
    }
    ++written;
  }
  return written;
}

// An aborted motion must not leave a kick armed or running in the engine.
void LegFrameMaker::Abort(MotionFields f) {
  engine_->CancelKick();
  f.abort = motion_engine::Abort::kIncompleteDue;
}

// Radians become whole microradians, cut toward zero: -0.1745329 is written as -174532. Gains are
// narrowed to one byte and so must lie within 0 to 255.
void LegFrameMaker::WriteGaitFrame(JointFrameWriter& out, int32_t frame) {
  for (int32_t leg = 0; leg < 4; ++leg) {
    for (int32_t j = 0; j < 3; ++j) {
      int32_t p, i, d;
      engine_->GetJointGains(leg, j, &p, &i, &d);
      const auto angle = static_cast<int32_t>(engine_->GetJointAngle(leg, j) * 1000000.0);
      out.Write(leg * 3 + j, frame, angle, static_cast<uint8_t>(p), static_cast<uint8_t>(i),
                static_cast<uint8_t>(d));
    }
  }
}

void LegFrameMaker::WriteStartBlend(JointFrameWriter& out, int32_t frame, int32_t k) {
  for (int32_t leg = 0; leg < 4; ++leg) {
    for (int32_t j = 0; j < 3; ++j) {
      int32_t p, i, d;
      engine_->GetJointGains(leg, j, &p, &i, &d);
      // The two weights add up to 1000000, which blends and converts to microradians in one step.
      // With a gait angle of 0.7 for joint 2 and k = 600, 280000 + 314159.2 gives 594159.
      const double angle =
          engine_->GetJointAngle(leg, j) * (1000000.0 - 1000.0 * k) + kStandingPose[j] * 1000.0 * k;
      out.Write(leg * 3 + j, frame, static_cast<int32_t>(angle), static_cast<uint8_t>(p),
                static_cast<uint8_t>(i), static_cast<uint8_t>(d));
    }
  }
}

void LegFrameMaker::WriteStopBlend(JointFrameWriter& out, int32_t frame, int32_t k) {
  for (int32_t leg = 0; leg < 4; ++leg) {
    for (int32_t j = 0; j < 3; ++j) {
      int32_t p, i, d;
      engine_->GetJointGains(leg, j, &p, &i, &d);
      // The weights are swapped against the start blend: k = 1000 is purely the gait pose. The
      // same 0.7 at k = 600 gives 420000 + 209439.5, written as 629439.
      const double angle =
          engine_->GetJointAngle(leg, j) * 1000.0 * k + kStandingPose[j] * (1000000.0 - 1000.0 * k);
      out.Write(leg * 3 + j, frame, static_cast<int32_t>(angle), static_cast<uint8_t>(p),
                static_cast<uint8_t>(i), static_cast<uint8_t>(d));
    }
  }
}

}  // namespace gaitra
