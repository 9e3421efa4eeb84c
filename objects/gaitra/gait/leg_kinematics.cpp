#include "objects/gaitra/gait/leg_kinematics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kHalfTurn = 3.141592;
constexpr double kQuarterTurn = 1.570796;
constexpr double kUnitTilt = 0.5235986666666667;  // the lower leg's mounting angle

// The leg unit mounted at each leg.
constexpr const char* kUnitOfLeg[4] = {"LGU304B", "LGU301B", "LGU303B", "LGU302B"};

struct LowerLegShape {
  const char* unit;
  double knee, heel, width;  // Lk, Lh, Lw in mm
};
// clang-format off
constexpr LowerLegShape kShapes[4] = {
    {"LGU301B", 66.62, 19.79, 1.058},   // front
    {"LGU304B", 66.62, 19.79, 1.058},   // front
    {"LGU302B", 78.034, 14.697, 1.062}, // rear
    {"LGU303B", 78.034, 14.697, 1.062}, // rear
};
// clang-format on

// Joint limits of every unit: +-115, -10 to 85 and -25 to 145 degrees.
constexpr double kMin[3] = {-2.0071282222222226, -0.17453288888888888, -0.43633222222222223};
constexpr double kMax[3] = {2.0071282222222226, 1.4835295555555557, 2.5307268888888887};

double Unit(double v) { return std::clamp(v, -1.0, 1.0); }

// Brings a hip angle back into (-pi/2, pi/2] after atan put it on the far branch.
double WrapHalf(double angle) {
  if (angle < -kQuarterTurn) return angle + kHalfTurn;
  if (angle > kQuarterTurn) return angle - kHalfTurn;
  return angle;
}

}  // namespace

LegKinematics::LegKinematics(int32_t legIndex) {
  if (legIndex < 0 || legIndex > 3) return;
  SetSigns(legIndex);
  SetupLegGeometry(kUnitOfLeg[legIndex]);
}

LegKinematics::LegKinematics(int32_t positionCode, const char* unitName) {
  if (positionCode < 2 || positionCode > 5) return;
  SetSigns(positionCode - 2);
  SetupLegGeometry(unitName);
}

void LegKinematics::SetSigns(int32_t legIndex) {
  legIndex_ = legIndex;
  lateralSign_ = (legIndex % 2 == 0) ? 1.0 : -1.0;
  longitudinalSign_ = (legIndex < 2) ? 1.0 : -1.0;
}

void LegKinematics::SetupLegGeometry(const char* unitName) {
  const LowerLegShape* shape = nullptr;
  for (const LowerLegShape& s : kShapes) {
    if (std::strncmp(unitName, s.unit, 8) == 0) shape = &s;
  }
  if (shape == nullptr) return;
  const double s = lateralSign_, l = longitudinalSign_;
  const double ca = std::cos(kUnitTilt), sa = std::sin(kUnitTilt);
  link1_[1] = s * 29.5;
  link1_[2] = l * 20.25;
  link2_[1] = s * 26.5;
  link2_[2] = l * 44.85;
  upperLeg_[0] = -61.0;
  upperLeg_[1] = s * 5.5;
  upperLeg_[2] = l * 13.0;
  lowerLeg_[0] = -(ca * shape->knee + sa * shape->heel);
  lowerLeg_[1] = s * shape->width;
  lowerLeg_[2] = l * (-sa * shape->knee + ca * shape->heel);
  for (int joint = 0; joint < 3; ++joint) {
    min_[joint] = kMin[joint];
    max_[joint] = kMax[joint];
  }
  ComputeDerived();
}

void LegKinematics::ComputeDerived() {
  for (int axis = 0; axis < 3; ++axis) hip_[axis] = link2_[axis] + link1_[axis] - base_[axis];
  upperLenSq_ = upperLeg_[0] * upperLeg_[0] + upperLeg_[2] * upperLeg_[2];
  lowerLenSq_ = lowerLeg_[0] * lowerLeg_[0] + lowerLeg_[2] * lowerLeg_[2];
  upperLen_ = std::sqrt(upperLenSq_);
  lowerLen_ = std::sqrt(lowerLenSq_);
  kneeSkew_ = std::atan2(longitudinalSign_ * lowerLeg_[2], -lowerLeg_[0]);
  offset_ = (upperLeg_[1] + lowerLeg_[1]) * lateralSign_;
  offsetSq_ = offset_ * offset_;
  reachMax_ = std::sqrt((upperLen_ + lowerLen_) * (upperLen_ + lowerLen_) + offsetSq_);
  reachMin_ = std::sqrt((upperLen_ - lowerLen_) * (upperLen_ - lowerLen_) + offsetSq_);
  kneeBase_ = kHalfTurn - kneeSkew_;
  lawK_ = upperLenSq_ + lowerLenSq_ + offsetSq_;
  lawM_ = 2.0 * upperLen_ * lowerLen_;
}

void LegKinematics::SetPointOf(LegPoint point, double x0, double x1, double x2) {
  double* p = nullptr;
  switch (point) {
    case LegPoint::kBase: x0 = x1 = x2 = 0.0, p = base_; break;
    case LegPoint::kLink1: p = link1_; break;
    case LegPoint::kLink2: p = link2_; break;
    case LegPoint::kUpperLeg: p = upperLeg_; break;
    case LegPoint::kLowerLeg: p = lowerLeg_; break;
  }
  if (p == nullptr) return;
  p[0] = x0, p[1] = x1, p[2] = x2;
  // Without a leg (no signs) there is no geometry to derive: every solution still reports 1.
  if (reachMax_ != 0.0) ComputeDerived();
}

void LegKinematics::KneeTerms(double knee, double* a, double* b) const {
  const double l = longitudinalSign_;
  const double c = std::cos(knee), s = std::sin(knee);
  *a = upperLeg_[0] + lowerLeg_[0] * c + l * lowerLeg_[2] * s;
  *b = l * upperLeg_[2] - lowerLeg_[0] * s + l * lowerLeg_[2] * c;
}

// The hip joints are only moved when the knee was solved cleanly; a joint whose solution falls
// outside its limits keeps the last accepted angle.
int32_t LegKinematics::SolveLegIK() {
  if (reachMax_ == 0.0) return kLegNoGeometry;
  const double* t = target_;
  const double dx = t[0] - hip_[0];
  const double dy = (t[1] - hip_[1]) * lateralSign_;
  const double dz = (t[2] - hip_[2]) * longitudinalSign_;
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);

  int32_t status = 0;
  if (d > reachMax_) {
    status = kLegBeyondReach;
    angle_[2] = kneeBase_ - std::acos(Unit((lawK_ - reachMax_ * reachMax_) / lawM_));
  } else if (d < reachMin_) {
    status = kLegTooClose;
    angle_[2] = max_[2];
  } else {
    angle_[2] = kneeBase_ - std::acos(Unit((lawK_ - d * d) / lawM_));
  }
  // The knee wraps by pi, not 2 pi.
  if (angle_[2] < -kHalfTurn) {
    angle_[2] += kHalfTurn;
  } else if (angle_[2] > kHalfTurn) {
    angle_[2] -= kHalfTurn;
  }
  if (angle_[2] < min_[2]) {
    angle_[2] = min_[2];
    status += kLegKneeBelowMin;
  } else if (angle_[2] > max_[2]) {
    angle_[2] = max_[2];
    status += kLegKneeAboveMax;
  }
  double a = 0.0, b = 0.0;
  KneeTerms(angle_[2], &a, &b);
  if (status != 0) return status;

  const double phi =
      WrapHalf(std::asin(Unit(dy / std::sqrt(a * a + offsetSq_))) + std::atan(-offset_ / a));
  if (phi < min_[1]) {
    status += kLegHipBelowMin;
  } else if (phi > max_[1]) {
    status += kLegHipAboveMax;
  } else {
    angle_[1] = phi;
  }
  if (status != 0) return status;

  const double psi = (a == 0.0) ? 0.0 : std::atan(b / a);
  const double theta0 = WrapHalf(std::asin(Unit(dz / std::sqrt(a * a + b * b))) + psi);
  if (theta0 < min_[0]) {
    status += kLegHipBelowMin;
  } else if (theta0 > max_[0]) {
    status += kLegHipAboveMax;
  } else {
    angle_[0] = theta0;
  }
  return status;
}

double LegKinematics::Angle(int32_t joint) const {
  return (joint >= 0 && joint < 3) ? angle_[joint] : 0.0;
}

void LegKinematics::SetAngle(int32_t joint, double angle) {
  if (joint >= 0 && joint < 3) angle_[joint] = angle;
}

// Runs the solver's equations backwards: the knee gives the distance to the hip and the terms
// (A, B); the hip angles give the lateral and forward components; the rest of the distance is
// vertical, below the hip.
int32_t LegKinematics::ForwardPoint(double theta0, double theta1, double theta2) {
  if (reachMax_ == 0.0) return kLegNoGeometry;
  double a = 0.0, b = 0.0;
  KneeTerms(theta2, &a, &b);
  const double distSq = lawK_ - lawM_ * std::cos(kneeBase_ - theta2);
  const double dy = std::sqrt(a * a + offsetSq_) * std::sin(theta1 - std::atan(-offset_ / a));
  const double psi = (a == 0.0) ? 0.0 : std::atan(b / a);
  const double dz = std::sqrt(a * a + b * b) * std::sin(theta0 - psi);
  const double dx = -std::sqrt(std::max(0.0, distSq - dy * dy - dz * dz));
  forward_[0] = hip_[0] + dx;
  forward_[1] = hip_[1] + dy * lateralSign_;
  forward_[2] = hip_[2] + dz * longitudinalSign_;
  return 0;
}
