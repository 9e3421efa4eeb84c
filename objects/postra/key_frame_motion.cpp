#include "objects/postra/key_frame_motion.h"

#include <algorithm>

#include "objects/postra/motion_table.h"

namespace postra {
namespace {

void Blend(const KeyFrame& start, const KeyFrame& target, double w, JointCommand* out) {
  for (int j = 0; j < kNumJoints; ++j)
    out[j].angle = Interpolate(start.angle[j], target.angle[j], w);
}

}  // namespace

bool uprightSequence = false;

int32_t Interpolate(int32_t start, int32_t target, double w) {
  return static_cast<int32_t>(static_cast<double>(target) * w +
                              static_cast<double>(start) * (1.0 - w));
}

KeyFrameMotion::KeyFrameMotion(const KeyFrameTables& tables)
    : getUpKeyFrame(&tables.getUpGroups[4][0]), tables_(tables) {}

void KeyFrameMotion::BeginMotion(int32_t index, const KeyFrame& measuredPose, int attitudeClass) {
  elapsed = 0;
  currentPose = measuredPose;
  motionIndex = index;
  if (index == kReactiveGU) {
    getUpClass = attitudeClass;
    getUpStep = 0;
  } else {
    phase = 0;
  }
}

bool KeyFrameMotion::NextFrame(const KeyFrame& measuredPose, int attitudeClass, bool lastSlot,
                               JointCommand* out) {
  switch (motionIndex) {
    case kNToStand:
    case kNToSit:
    case kNToSleep: return TwoPhase(out);
    case kNToPStation: return ToPose(tables_.poseTable[3], kPhaseMs, true, out);
    case kPSToStation: return HoldStation(lastSlot, out);
    case kNToFD: return ToPose(tables_.poseTable[0], kFallDownMs, false, out);
    case kReactiveGU: return GetUp(measuredPose, attitudeClass, out);
    default: return true;  // no such motion: end at once
  }
}

void KeyFrameMotion::TableGains(JointCommand* out, bool limpLegs) const {
  for (int j = 0; j < kNumJoints; ++j) {
    const bool limp = limpLegs && j >= 6;
    out[j].p = limp ? 0 : tables_.gainP[j];
    out[j].i = limp ? 0 : tables_.gainI[j];
    out[j].d = limp ? 0 : tables_.gainD[j];
  }
}

// Phase 0 goes from the start pose to the intermediate pose while the gains rise from 0 to full;
// phase 1 goes on to the final pose with full gains.
bool KeyFrameMotion::TwoPhase(JointCommand* out) {
  bool last = false;
  elapsed += kFrameMs;
  if (elapsed > kPhaseMs) {
    if (phase == 0) {
      elapsed = 0;
      phase = 1;
    } else {
      elapsed = kPhaseMs;
      last = true;
    }
  }
  const double w = static_cast<double>(elapsed) / kPhaseMs;
  const KeyFrame& intermediate = tables_.poseTable[7 + motionIndex];
  if (phase == 0) {
    Blend(currentPose, intermediate, w, out);
    for (int j = 0; j < kNumJoints; ++j) {
      out[j].p = static_cast<uint8_t>(tables_.gainP[j] * w);
      out[j].i = static_cast<uint8_t>(tables_.gainI[j] * w);
      out[j].d = static_cast<uint8_t>(tables_.gainD[j] * w);
    }
  } else {
    Blend(intermediate, tables_.poseTable[motionIndex], w, out);
    TableGains(out, false);
  }
  return last;
}

bool KeyFrameMotion::ToPose(const KeyFrame& target, int32_t durationMs, bool limpLegs,
                            JointCommand* out) {
  bool last = false;
  elapsed += kFrameMs;
  if (elapsed > durationMs) {
    elapsed = durationMs;
    last = true;
  }
  Blend(currentPose, target, static_cast<double>(elapsed) / durationMs, out);
  TableGains(out, limpLegs);
  return last;
}

// Holds the station pose with the legs limp for one buffer.
bool KeyFrameMotion::HoldStation(bool lastSlot, JointCommand* out) {
  Blend(tables_.poseTable[3], tables_.poseTable[3], 1.0, out);
  TableGains(out, true);
  return lastSlot;
}

void KeyFrameMotion::ChooseGroup(int attitudeClass) {
  uprightSequence = attitudeClass == 0;
  getUpKeyFrame = &tables_.getUpGroups[GetUpGroupForClass(attitudeClass)][getUpStep];
}

// Plays the get-up group chosen for the attitude, key frame by key frame; time advances after the
// frame. A sequence not played while upright is followed by a new one for the attitude then.
bool KeyFrameMotion::GetUp(const KeyFrame& measuredPose, int attitudeClass, JointCommand* out) {
  if (elapsed == 0 && getUpStep == 0) {
    currentPose = measuredPose;
    ChooseGroup(attitudeClass);
  } else if (elapsed == 0) {
    currentPose = *getUpKeyFrame;
    ++getUpKeyFrame;
  }
  if (elapsed != 0 && attitudeClass != getUpClass) {
    getUpClass = attitudeClass;
    getUpStep = 0;
    ChooseGroup(attitudeClass);
  }
  const int32_t duration = static_cast<int32_t>(getUpKeyFrame->duration);
  // A retarget keeps the time already played; a key frame shorter than that is simply reached.
  const double w = std::min(1.0, static_cast<double>(elapsed) / duration);
  Blend(currentPose, *getUpKeyFrame, w, out);
  TableGains(out, false);

  bool last = false;
  elapsed += kFrameMs;
  if (elapsed >= duration) {
    elapsed = 0;
    ++getUpStep;
    if (getUpStep >= kGetUpKeyFrames) {
      getUpStep = 0;
      if (attitudeClass == 0 && uprightSequence) {
        elapsed = duration;
        last = true;
      }
    }
  }
  return last;
}

}  // namespace postra
