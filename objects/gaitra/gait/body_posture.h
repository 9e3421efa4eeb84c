// BodyPosture: the body's periodic motion about its base pose, computed each frame: a translation
// and a rotation whose components follow the PostureManager waveforms of the cycle phase, scaled by
// per-axis amplitudes, plus a compensation for the tilt of the gravity vector.
//
// The profile type, phase offset and amplitudes are stored first and used once activated. The
// outputs live here; the BodyTransform reads them in place through their addresses.
#pragma once

#include <cstdint>

#include "objects/gaitra/gait/posture_manager.h"

class BodyPosture {
 public:
  BodyPosture() { Reset(); }

  void Reset();

  void SetProfileType(int32_t type) { profileType_ = type; }
  void ActivateProfileType() { manager_.SetType(profileType_); }
  void SetPhaseOffset(double offset) { phaseOffset_ = offset; }
  void ActivatePhaseOffset() { activePhaseOffset_ = phaseOffset_; }
  void SetTranslationAmplitude(double a0, double a1, double a2);
  void SetRotationAmplitude(double a0, double a1, double a2);
  void ActivateAmplitudes();
  void SetBodyHeight(double height) { bodyHeight_ = height; }
  void SetGravityVector(double g0, double g1, double g2);
  void SetSecondVector(double x0, double x1, double x2);
  void SetCyclePhase(double phase) { manager_.SetPhase(phase + activePhaseOffset_); }

  void Update();

  const double* Translation() const { return translation_; }
  const double* Rotation() const { return rotation_; }

  int32_t ActiveProfileType() const { return manager_.Type(); }
  double ActivePhaseOffset() const { return activePhaseOffset_; }
  double BodyHeight() const { return bodyHeight_; }
  double PitchTilt() const { return pitchTilt_; }
  double RollTilt() const { return rollTilt_; }
  const double* ActiveTranslationAmplitude() const { return activeTranslationAmplitude_; }
  const double* ActiveRotationAmplitude() const { return activeRotationAmplitude_; }

 private:
  PostureManager manager_;
  int32_t profileType_;
  double phaseOffset_;
  double activePhaseOffset_;
  double bodyHeight_ = 0.0;
  double pitchTilt_, rollTilt_;
  double gravity_[3];
  double secondVector_[3];  // kept for a caller; nothing reads it
  double translation_[3];
  double translationAmplitude_[3];
  double activeTranslationAmplitude_[3];
  double rotation_[3];
  double rotationAmplitude_[3];
  double activeRotationAmplitude_[3];
};
