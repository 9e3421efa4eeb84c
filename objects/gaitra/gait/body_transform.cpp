/*
 * Maps the four foot points through the body's pose into points relative to the moved and rotated
 * body. Activate fixes the centre from the stored offsets and height vector, so a later change to
 * any of them needs another Activate. Apply then combines that centre with the posture read
 * through the two source pointers, which must be set before it runs.
 */
#include "objects/gaitra/gait/body_transform.h"

#include "objects/gaitra/gait/rotation.h"

void BodyTransform::Reset() {
  for (int axis = 0; axis < 3; ++axis) {
    translationOffset_[axis] = heightVector_[axis] = rotationOffset_[axis] = 0.0;
    activeTranslationOffset_[axis] = centre_[axis] = activeRotationOffset_[axis] = 0.0;
    for (int leg = 0; leg < 4; ++leg) footIn_[leg][axis] = out_[leg][axis] = 0.0;
  }
}

void BodyTransform::Activate() {
  for (int axis = 0; axis < 3; ++axis) {
    activeTranslationOffset_[axis] = translationOffset_[axis];
    activeRotationOffset_[axis] = rotationOffset_[axis];
  }
  const double* r = activeRotationOffset_;
  double lifted[3];
  // The height vector is turned by the negated offset angles, so the centre leans with the base
  // rotation.
  Rotation::Of(-r[0], -r[1], -r[2]).Apply(heightVector_, lifted);
  for (int axis = 0; axis < 3; ++axis)
    centre_[axis] = activeTranslationOffset_[axis] + lifted[axis];
}

void BodyTransform::SetFootPoint(int32_t leg, const double* point) {
  for (int axis = 0; axis < 3; ++axis) footIn_[leg][axis] = point[axis];
}

// One matrix for all four legs: the posture's rotation less the base rotation offset.
void BodyTransform::Apply() {
  const double* r = rotationSource_;
  const double* t = translationSource_;
  const double* a = activeRotationOffset_;
  const Rotation m = Rotation::Of(r[0] - a[0], r[1] - a[1], r[2] - a[2]);
  for (int leg = 0; leg < 4; ++leg) {
    double relative[3];
    for (int axis = 0; axis < 3; ++axis)
      relative[axis] = footIn_[leg][axis] - (centre_[axis] + t[axis]);
    m.Apply(relative, out_[leg]);
    // The offset is added back after the rotation, so it is not rotated itself. With no rotation
    // or posture motion, offset (0,0,10) and height (100,0,0), a foot at (0,0,10) comes out at
    // (-100,0,10).
    for (int axis = 0; axis < 3; ++axis) out_[leg][axis] += activeTranslationOffset_[axis];
  }
}
