/*
 * Turns amplitudes, a cycle phase and a gravity direction into the body's translation and rotation
 * for one frame. Amplitudes, profile type and phase offset wait in a stored copy until their
 * Activate call, while gravity and body height act on the next Update directly. Update takes no
 * arguments, so the phase and gravity of the frame have to be set before it.
 */
#include "objects/gaitra/gait/body_posture.h"

#include <cmath>

// bodyHeight_ is left alone, so a height set earlier survives a reset.
void BodyPosture::Reset() {
  manager_.Reset();
  profileType_ = 0;
  phaseOffset_ = activePhaseOffset_ = 0.0;
  pitchTilt_ = rollTilt_ = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    // With gravity straight down axis 0 both atan2 calls in Update give 0, so no tilt is
    // compensated until another vector is set.
    gravity_[axis] = axis == 0 ? -1.0 : 0.0;
    secondVector_[axis] = 0.0;
    translation_[axis] = translationAmplitude_[axis] = activeTranslationAmplitude_[axis] = 0.0;
    rotation_[axis] = rotationAmplitude_[axis] = activeRotationAmplitude_[axis] = 0.0;
  }
}

void BodyPosture::SetTranslationAmplitude(double a0, double a1, double a2) {
  translationAmplitude_[0] = a0;
  translationAmplitude_[1] = a1;
  translationAmplitude_[2] = a2;
}

void BodyPosture::SetRotationAmplitude(double a0, double a1, double a2) {
  rotationAmplitude_[0] = a0;
  rotationAmplitude_[1] = a1;
  rotationAmplitude_[2] = a2;
}

void BodyPosture::ActivateAmplitudes() {
  for (int axis = 0; axis < 3; ++axis) {
    activeTranslationAmplitude_[axis] = translationAmplitude_[axis];
    activeRotationAmplitude_[axis] = rotationAmplitude_[axis];
  }
}

void BodyPosture::SetGravityVector(double g0, double g1, double g2) {
  gravity_[0] = g0;
  gravity_[1] = g1;
  gravity_[2] = g2;
}

void BodyPosture::SetSecondVector(double x0, double x1, double x2) {
  secondVector_[0] = x0;
  secondVector_[1] = x1;
  secondVector_[2] = x2;
}

// A tilted body is lowered and shifted under its centre of mass, and rotated back against the tilt.
// The profiles are read in the order vertical, lateral, longitudinal, yaw, pitch, roll.
void BodyPosture::Update() {
  pitchTilt_ = std::atan2(gravity_[2], -gravity_[0]);
  rollTilt_ = std::atan2(gravity_[1], -gravity_[0]);
  // The absolute values lower the body for a tilt to either side, by about 15.9 per radian: tilts
  // of 0.2 and -0.1 take off about 4.8.
  translation_[0] = activeTranslationAmplitude_[0] * manager_.VerticalProfile() -
                    (std::fabs(pitchTilt_) + std::fabs(rollTilt_)) * 50.0 / 3.141592;
  // This and the next component need the translation_[0] just computed, so the vertical one has to
  // come first.
  translation_[1] = activeTranslationAmplitude_[1] * manager_.LateralProfile() -
                    rollTilt_ * (bodyHeight_ + translation_[0]);
  translation_[2] = activeTranslationAmplitude_[2] * manager_.LongitudinalProfile() -
                    pitchTilt_ * (bodyHeight_ + translation_[0]);
  rotation_[0] = activeRotationAmplitude_[0] * manager_.YawProfile();
  // The tilt terms are not scaled by an amplitude, so they act even when the amplitudes are 0.
  rotation_[1] = activeRotationAmplitude_[1] * manager_.PitchProfile() - pitchTilt_;
  rotation_[2] = rollTilt_ + activeRotationAmplitude_[2] * manager_.RollProfile();
}
