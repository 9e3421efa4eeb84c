// LegKinematics: inverse kinematics of one three-joint leg. Joint 0 swings the leg fore and aft
// (about the lateral axis), joint 1 sideways (about the longitudinal axis), joint 2 is the knee.
// Given the leg's foot target (a point in the frame that BodyTransform produces; mm), it finds the
// knee by the law of cosines, then the sideways and the fore-aft hip angles, and clamps the knee or
// holds the hip joints at their limits. Angles are radians.
//
// Each leg is described in one canonical orientation and mirrored into place by its lateral sign
// (+1 for legs 0 and 2) and longitudinal sign (+1 for the front legs 0 and 1). Everything that
// depends only on the geometry is computed once at construction. The target is read in place
// through the address given to SetTarget.
#pragma once

#include <cstdint>

// Status bits of SolveLegIK.
inline constexpr int32_t kLegNoGeometry = 1;
inline constexpr int32_t kLegBeyondReach = 2;
inline constexpr int32_t kLegTooClose = 4;
inline constexpr int32_t kLegHipAboveMax = 32;
inline constexpr int32_t kLegHipBelowMin = 64;
inline constexpr int32_t kLegKneeAboveMax = 128;
inline constexpr int32_t kLegKneeBelowMin = 256;

// The points of the leg's description that SetPoint replaces.
enum class LegPoint { kBase, kLink1, kLink2, kUpperLeg, kLowerLeg };

class LegKinematics {
 public:
  // Leg 0 to 3 with its leg unit; any other index has no geometry and every solution reports 1.
  explicit LegKinematics(int32_t legIndex);
  // Position code 2 to 5 (legs 0 to 3) and a leg unit name ("LGU301B" to "LGU304B").
  LegKinematics(int32_t positionCode, const char* unitName);

  void SetTarget(const double* target) { target_ = target; }
  int32_t SolveLegIK();

  // 0.0 for a joint other than 0 to 2.
  double Angle(int32_t joint) const;
  double Angle0() const { return angle_[0]; }
  double Angle1() const { return angle_[1]; }
  double Angle2() const { return angle_[2]; }
  // Sets a joint angle without looking at the limits; another joint is ignored.
  void SetAngle(int32_t joint, double angle);
  double MinAngle(int32_t joint) const { return min_[joint]; }
  double MaxAngle(int32_t joint) const { return max_[joint]; }

  // The foot point whose solution gives these angles (knee inside its limits); 1 without geometry.
  int32_t ForwardPoint(double theta0, double theta1, double theta2);
  double Forward0() const { return forward_[0]; }
  double Forward1() const { return forward_[1]; }
  double Forward2() const { return forward_[2]; }

  // Replaces one point of the leg's description and recomputes everything derived from it, so the
  // next solution uses the new geometry. Link and leg points are taken as given (not mirrored);
  // the base point is only ever reset to (0, 0, 0), whatever is passed. A leg without geometry
  // keeps none.
  template <LegPoint P>
  void SetPoint(double x0, double x1, double x2) {
    SetPointOf(P, x0, x1, x2);
  }

  int32_t LegIndex() const { return legIndex_; }
  const double* Hip() const { return hip_; }
  double UpperLen() const { return upperLen_; }
  double LowerLen() const { return lowerLen_; }
  double KneeSkew() const { return kneeSkew_; }
  double KneeBase() const { return kneeBase_; }
  double ReachMax() const { return reachMax_; }
  double ReachMin() const { return reachMin_; }
  double Offset() const { return offset_; }
  double LawK() const { return lawK_; }
  double LawM() const { return lawM_; }

 private:
  void SetSigns(int32_t legIndex);
  void SetupLegGeometry(const char* unitName);
  void ComputeDerived();
  void SetPointOf(LegPoint point, double x0, double x1, double x2);
  // The knee's contribution (A, B) to the leg in its vertical and forward directions.
  void KneeTerms(double knee, double* a, double* b) const;

  double base_[3] = {}, link1_[3] = {}, link2_[3] = {};
  double upperLeg_[3] = {};
  double lowerLeg_[3] = {};
  double max_[3] = {}, min_[3] = {}, angle_[3] = {};
  const double* target_ = nullptr;
  double hip_[3] = {};
  double lateralSign_ = 0.0, longitudinalSign_ = 0.0;
  double lawK_ = 0.0, lawM_ = 0.0, kneeBase_ = 0.0;
  double upperLenSq_ = 0.0, lowerLenSq_ = 0.0, upperLen_ = 0.0, lowerLen_ = 0.0;
  double kneeSkew_ = 0.0;
  double reachMax_ = 0.0, reachMin_ = 0.0;
  double offset_ = 0.0, offsetSq_ = 0.0;
  double forward_[3] = {};
  int32_t legIndex_ = 0;
};
