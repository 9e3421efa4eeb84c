// BodyTransform: the body's base pose (translation offset, height vector, rotation offset) combined
// with the posture's motion of this frame; carries each leg's foot point from the body frame into
// the frame in which the leg's inverse kinematics works.
//
// The offsets are stored first and used once activated. The posture's outputs are read through the
// addresses set once by the engine; each LegKinematics keeps the address of its leg's output point.
#pragma once

#include <cstdint>

class BodyTransform {
 public:
  BodyTransform() { Reset(); }

  void Reset();

  void SetTranslationOffset(double x0, double x1, double x2) {
    Set(translationOffset_, x0, x1, x2);
  }
  void SetHeightVector(double x0, double x1, double x2) { Set(heightVector_, x0, x1, x2); }
  void SetRotationOffset(double x0, double x1, double x2) { Set(rotationOffset_, x0, x1, x2); }
  void SetTranslationSource(const double* translation) { translationSource_ = translation; }
  void SetRotationSource(const double* rotation) { rotationSource_ = rotation; }

  // Makes the stored offsets current and places the body centre above the ground point.
  void Activate();
  void SetFootPoint(int32_t leg, const double* point);
  void Apply();
  double* LegTarget(int32_t leg) { return out_[leg]; }

  const double* Centre() const { return centre_; }
  const double* ActiveTranslationOffset() const { return activeTranslationOffset_; }
  const double* ActiveRotationOffset() const { return activeRotationOffset_; }
  const double* FootIn(int32_t leg) const { return footIn_[leg]; }
  const double* Out(int32_t leg) const { return out_[leg]; }

 private:
  static void Set(double (&v)[3], double x0, double x1, double x2) {
    v[0] = x0, v[1] = x1, v[2] = x2;
  }

  double translationOffset_[3];
  double heightVector_[3];
  double rotationOffset_[3];
  double activeTranslationOffset_[3];
  double centre_[3];
  double activeRotationOffset_[3];
  const double* translationSource_ = nullptr;
  const double* rotationSource_ = nullptr;
  double footIn_[4][3];
  double out_[4][3];
};
