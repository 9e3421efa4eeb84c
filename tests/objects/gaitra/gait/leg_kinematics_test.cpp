/*
 * Checks the joint angles solved for a leg's foot target, and the lengths and limits they rest on.
 * SetTarget keeps a pointer, so the target array must outlive the solves and may be changed in
 * place. SolveLegIK reads it, returns a status and leaves the angles in the leg, while
 * ForwardPoint goes the other way, from angles to a point. A leg without geometry reports that
 * from both.
 */
#include "objects/gaitra/gait/leg_kinematics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRoundTrip = 1e-12;

// The geometry figures as quoted to 6 significant digits (front units LGU301B/LGU304B on legs 1
// and 0, rear units LGU302B/LGU303B on legs 3 and 2).
TEST(LegKinematics, DerivesTheGeometryOfEachLegUnit) {
  struct Case {
    int32_t leg;
    double hip[3];
    double lowerLen, kneeSkew, reachMax, reachMin;
  };
  // Both reaches include the sideways offset of the leg. For leg 0 it is 5.5 + 1.058 = 6.558, so
  // the longest reach is sqrt((62.3699 + 69.4973)^2 + 6.558^2) = 132.030 and the shortest
  // sqrt((69.4973 - 62.3699)^2 + 6.558^2) = 9.6854.
  const Case kCases[] = {
      {0, {0, 56, 65.1}, 69.4973, -0.234843, 132.030, 9.6854},
      {1, {0, -56, 65.1}, 69.4973, -0.234843, 132.030, 9.6854},
      {2, {0, 56, -65.1}, 79.4060, -0.337438, 141.928, 18.2562},
      {3, {0, -56, -65.1}, 79.4060, -0.337438, 141.928, 18.2562},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.leg);
    const LegKinematics leg(c.leg);
    EXPECT_EQ(leg.LegIndex(), c.leg);
    for (int axis = 0; axis < 3; ++axis) EXPECT_DOUBLE_EQ(leg.Hip()[axis], c.hip[axis]);
    EXPECT_NEAR(leg.UpperLen(), 62.3699, 0.00005);
    EXPECT_NEAR(leg.LowerLen(), c.lowerLen, 0.00005);
    EXPECT_NEAR(leg.KneeSkew(), c.kneeSkew, 0.0000005);
    EXPECT_NEAR(leg.ReachMax(), c.reachMax, 0.0005);
    EXPECT_NEAR(leg.ReachMin(), c.reachMin, 0.00005);
    EXPECT_DOUBLE_EQ(leg.KneeBase(), 3.141592 - leg.KneeSkew());
    // These are -115, -10 and -25 degrees, and below 115, 85 and 145, converted with 3.141592 as
    // pi; a more exact pi would fail the exact comparisons.
    const double kMin[3] = {-2.0071282222222226, -0.17453288888888888, -0.43633222222222223};
    const double kMax[3] = {2.0071282222222226, 1.4835295555555557, 2.5307268888888887};
    for (int joint = 0; joint < 3; ++joint) {
      EXPECT_EQ(leg.MinAngle(joint), kMin[joint]);
      EXPECT_EQ(leg.MaxAngle(joint), kMax[joint]);
    }
  }
}

// Points built from chosen angles solve back to those angles on every leg.
TEST(LegKinematics, SolvesPointsInReachBackToTheirAngles) {
  const double kAngles[][3] = {{0.1, 0.05, 1.2}, {-0.4, 0.3, 0.8}, {0.2, -0.1, 1.0},
                               {-0.2, 0.6, 1.4}, {0.5, 0.2, 0.6},  {-0.6, 0.1, 1.1}};
  for (int32_t index = 0; index < 4; ++index) {
    LegKinematics leg(index);
    double target[3];
    // Set before the array is filled: the leg reads through the pointer at each solve, so the loop
    // only rewrites target.
    leg.SetTarget(target);
    for (const auto& a : kAngles) {
      SCOPED_TRACE(testing::Message()
                   << "leg " << index << " angles " << a[0] << " " << a[1] << " " << a[2]);
      ASSERT_EQ(leg.ForwardPoint(a[0], a[1], a[2]), 0);
      target[0] = leg.Forward0(), target[1] = leg.Forward1(), target[2] = leg.Forward2();
      EXPECT_EQ(leg.SolveLegIK(), 0);
      for (int joint = 0; joint < 3; ++joint)
        EXPECT_NEAR(leg.Angle(joint), a[joint], kRoundTrip) << joint;
    }
  }
}

// Out of reach, too close and out of limits: the status says why; the knee is stretched, bent or
// clamped; the hip joints keep the angles they had.
TEST(LegKinematics, ReportsUnreachableTargetsAndLimits) {
  LegKinematics probe(0);
  const double reach = probe.ReachMax();
  // At full reach the law of cosines gives -1 (clamped there against rounding): a straight knee.
  EXPECT_NEAR((probe.LawK() - reach * reach) / probe.LawM(), -1.0, 1e-15);
  // KneeBase uses 3.141592 but acos(-1.0) gives the full pi. The difference of about 6.5e-7
  // exceeds the 5e-10 tolerance below, so the two must not be cancelled by hand.
  const double stretched = probe.KneeBase() - std::acos(-1.0);
  struct Case {
    const char* what;
    double target[3];
    int32_t status;
    double knee;
    bool hipsKept;
  };
  // The hip of leg 0 is at {0, 56, 65.1}. The last target lies 80 mm below and 60 mm sideways of
  // it, 100 mm away and within reach, so the knee is solved normally and only joint 1 fails. At
  // the hip itself the knee stops at its maximum of 145 degrees.
  const Case kCases[] = {
      {"exactly at full reach", {-reach, 56, 65.1}, 0, stretched, false},
      {"1 mm beyond reach", {-reach - 1, 56, 65.1}, kLegBeyondReach, stretched, true},
      {"at the hip", {0, 56, 65.1}, kLegTooClose, 2.5307268888888887, true},
      {"joint 1 below its minimum", {-80, -4, 65.1}, kLegHipBelowMin, 1.662444468, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LegKinematics leg(0);
    leg.SetTarget(c.target);
    // Marker values that show whether the solve wrote the hip joints.
    leg.SetAngle(0, 0.3);
    leg.SetAngle(1, 0.4);
    EXPECT_EQ(leg.SolveLegIK(), c.status);
    EXPECT_NEAR(leg.Angle2(), c.knee, 5e-10);
    if (c.hipsKept) {
      EXPECT_EQ(leg.Angle0(), 0.3);
      EXPECT_EQ(leg.Angle1(), 0.4);
    }
  }
}

TEST(LegKinematics, LegWithoutGeometryNeverMoves) {
  // Leg 0 could reach this point, 100 mm below its hip, so the failure comes from the index alone.
  const double target[3] = {-100, 56, 65.1};
  for (int32_t index : {4, -1}) {
    SCOPED_TRACE(index);
    LegKinematics leg(index);
    leg.SetTarget(target);
    EXPECT_EQ(leg.ReachMax(), 0.0);
    EXPECT_EQ(leg.SolveLegIK(), kLegNoGeometry);
    EXPECT_EQ(leg.ForwardPoint(0.1, 0.1, 1.0), kLegNoGeometry);
    for (int joint = 0; joint < 3; ++joint) EXPECT_EQ(leg.Angle(joint), 0.0);
  }
  // Geometry needs both a leg number from 0 to 3 and a known unit name; either one wrong leaves
  // the reach at 0. The name decides the lengths, so leg 2 with a front unit reaches as far as leg
  // 0.
  const LegKinematics badCode(6, "LGU304B");
  EXPECT_EQ(badCode.ReachMax(), 0.0);
  const LegKinematics badUnit(2, "LGU305B");
  EXPECT_EQ(badUnit.ReachMax(), 0.0);
  const LegKinematics byCode(2, "LGU304B");
  EXPECT_EQ(byCode.ReachMax(), LegKinematics(0).ReachMax());
  EXPECT_EQ(byCode.Hip()[1], 56.0);
}

// Legs with the same unit solve mirrored targets to the same angles.
TEST(LegKinematics, MirroredTargetsGiveTheSameAngles) {
  const double kTargets[][3] = {{-100, 70, 90}, {-120, 60, 40}, {-90, 62, 110}};
  for (const auto& t : kTargets) {
    SCOPED_TRACE(testing::Message() << t[0] << " " << t[1] << " " << t[2]);
    const double points[4][3] = {
        {t[0], t[1], t[2]}, {t[0], -t[1], t[2]}, {t[0], t[1], -t[2]}, {t[0], -t[1], -t[2]}};
    int32_t status[4];
    double angles[4][3];
    for (int32_t index = 0; index < 4; ++index) {
      LegKinematics leg(index);
      leg.SetTarget(points[index]);
      status[index] = leg.SolveLegIK();
      for (int joint = 0; joint < 3; ++joint) angles[index][joint] = leg.Angle(joint);
    }
    // Without a successful solve the equal angles below could just be untouched starting values.
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[2], 0);
    for (int joint = 0; joint < 3; ++joint) {
      EXPECT_EQ(angles[1][joint], angles[0][joint]);
      EXPECT_EQ(angles[3][joint], angles[2][joint]);
    }
    EXPECT_NE(angles[2][2], angles[0][2]);  // the rear unit differs
  }
}

TEST(LegKinematics, AngleAccessorsIgnoreOtherJoints) {
  LegKinematics leg(1);
  leg.SetAngle(3, 1.0);
  leg.SetAngle(-1, 1.0);
  leg.SetAngle(2, 0.7);
  EXPECT_EQ(leg.Angle(3), 0.0);
  EXPECT_EQ(leg.Angle(2), 0.7);
  EXPECT_EQ(leg.Angle2(), 0.7);
}

// A point set after construction is used by the next solution: moving the hip 10 mm sideways is
// the same as solving for a target 10 mm the other way; a shorter upper leg shortens the reach.
TEST(LegKinematics, ASolveAfterSetPointUsesTheNewGeometry) {
  LegKinematics moved(0), fresh(0);
  double target[3] = {-100.0, 60.0, 70.0};
  double shifted[3] = {-100.0, 50.0, 70.0};
  moved.SetTarget(target);
  fresh.SetTarget(shifted);
  // The hip is the sum of two link points: sideways 39.5 + 26.5 = 66 instead of 56. The target is
  // then 60 - 66 = -6 from the moved hip, the same as 50 - 56 for the other leg.
  moved.SetPoint<LegPoint::kLink1>(0.0, 29.5 + 10.0, 20.25);
  EXPECT_DOUBLE_EQ(moved.Hip()[1], 66.0);
  ASSERT_EQ(fresh.SolveLegIK(), 0);
  ASSERT_EQ(moved.SolveLegIK(), 0);
  for (int joint = 0; joint < 3; ++joint) EXPECT_DOUBLE_EQ(moved.Angle(joint), fresh.Angle(joint));

  moved.SetPoint<LegPoint::kLink2>(0.0, 26.5, 44.85 + 5.0);
  EXPECT_DOUBLE_EQ(moved.Hip()[2], 70.1);

  LegKinematics shortLeg(0);
  shortLeg.SetPoint<LegPoint::kUpperLeg>(-30.0, 5.5, 13.0);
  // Only axes 0 and 2 make up the length, about 32.7 here; the 5.5 on axis 1 counts towards the
  // sideways offset. The reach drops to about 102.4, short of the 120 mm target below.
  const double upperLen = std::sqrt(30.0 * 30.0 + 13.0 * 13.0);
  EXPECT_DOUBLE_EQ(shortLeg.UpperLen(), upperLen);
  EXPECT_NEAR(shortLeg.ReachMax(),
              std::sqrt(std::pow(upperLen + 69.4973, 2) + std::pow(5.5 + 1.058, 2)), 0.0001);
  double far[3] = {-120.0, 56.0, 65.1};  // 120 mm below the hip: in reach of the full leg only
  shortLeg.SetTarget(far);
  fresh.SetTarget(far);
  EXPECT_EQ(fresh.SolveLegIK() & kLegBeyondReach, 0);
  // Status values are bits that can be combined, so test the one of interest with a mask.
  EXPECT_NE(shortLeg.SolveLegIK() & kLegBeyondReach, 0);

  // With nothing on axis 2 the lower leg has no skew, and its length is simply 80.
  shortLeg.SetPoint<LegPoint::kLowerLeg>(-80.0, 1.058, 0.0);
  EXPECT_DOUBLE_EQ(shortLeg.LowerLen(), 80.0);
  EXPECT_DOUBLE_EQ(shortLeg.KneeSkew(), 0.0);
}

TEST(LegKinematics, TheBasePointIsOnlyReset) {
  LegKinematics leg(3);
  // The coordinates passed for the base do not move the hip.
  leg.SetPoint<LegPoint::kBase>(5.0, 5.0, 5.0);
  EXPECT_DOUBLE_EQ(leg.Hip()[0], 0.0);
  EXPECT_DOUBLE_EQ(leg.Hip()[1], -56.0);
  EXPECT_DOUBLE_EQ(leg.Hip()[2], -65.1);
  LegKinematics none(7);
  // Setting a valid point does not give geometry to a leg that was built without it.
  none.SetPoint<LegPoint::kUpperLeg>(-61.0, 5.5, 13.0);
  double target[3] = {-100.0, 0.0, 0.0};
  none.SetTarget(target);
  EXPECT_EQ(none.SolveLegIK(), kLegNoGeometry);
}

}  // namespace
