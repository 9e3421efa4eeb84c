#include "objects/gaitra/gait/foot_trajectory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159;      // the trajectory's own swing/stance boundary
constexpr double kTolerance = 1e-9;  // for points reached through sin and cos

// Set 10's neutral points, activated, with a 35 mm lift.
void SetDefaultFeet(FootTrajectory& feet) {
  const double kNeutral[4][3] = {{0, 61, 85}, {0, -61, 85}, {0, 61, -65}, {0, -61, -65}};
  for (int leg = 0; leg < 4; ++leg) {
    feet.SetNeutralPoint(leg, kNeutral[leg][0], kNeutral[leg][1], kNeutral[leg][2]);
    feet.SetStepHeight(leg, 35.0);
  }
  feet.ActivateNeutralPoints();
  feet.ActivateStepHeights();
}

TEST(FootTrajectory, StepTargetsFollowSpeedDirectionAndTurn) {
  struct Case {
    const char* what;
    double speed, direction, rate, centreLateral, centreLongitudinal;
    double leg0[2], leg3[2];  // target axes 1 and 2
  };
  const Case kCases[] = {
      {"straight ahead", 80, 0, 0, 0, 0, {0, 80}, {0, 80}},
      {"turn on the spot", 0, 0, 0.5, 0, 0, {-42.5, 30.5}, {32.5, -30.5}},
      {"turn about an offset centre", 0, 0, 0.5, 10, 20, {-32.5, 25.5}, {42.5, -35.5}},
      {"walk and turn", 60, 0, -0.2, 0, 0, {17, 47.8}, {-13, 72.2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FootTrajectory feet;
    SetDefaultFeet(feet);
    feet.SetWalkVelocity(c.speed, c.direction);
    feet.SetTurn(c.rate, c.centreLateral, c.centreLongitudinal);
    feet.ComputeStepTargets();
    EXPECT_DOUBLE_EQ(feet.StepTarget(0, 1), c.leg0[0]);
    EXPECT_DOUBLE_EQ(feet.StepTarget(0, 2), c.leg0[1]);
    EXPECT_DOUBLE_EQ(feet.StepTarget(3, 1), c.leg3[0]);
    EXPECT_DOUBLE_EQ(feet.StepTarget(3, 2), c.leg3[1]);
    EXPECT_EQ(feet.Step(0, 2), 0.0);  // only the blend moves the steps
  }
  FootTrajectory sideways;
  SetDefaultFeet(sideways);
  sideways.SetWalkVelocity(50, 1.5707963267948966);
  sideways.ComputeStepTargets();
  EXPECT_DOUBLE_EQ(sideways.StepTarget(2, 1), -50.0);
  EXPECT_NEAR(sideways.StepTarget(2, 2), 0.0, kTolerance);
  sideways.ClearWalkCommand();
  EXPECT_EQ(sideways.StepTarget(2, 1), 0.0);
}

TEST(FootTrajectory, BlendMovesStepsByTheFractionOfTheRemainingDifference) {
  FootTrajectory feet;
  SetDefaultFeet(feet);
  feet.SetTransitionTime(1000);
  feet.SetWalkVelocity(80, 0);
  feet.ComputeStepTargets();
  feet.BlendSteps(8);
  EXPECT_DOUBLE_EQ(feet.Step(1, 2), 0.64);
  feet.BlendSteps(8);
  EXPECT_DOUBLE_EQ(feet.Step(1, 2), 1.27488);
  feet.BlendStep(500, 2);
  EXPECT_DOUBLE_EQ(feet.Step(2, 2), (1.27488 * 500 + 80 * 500) / 1000);
  EXPECT_DOUBLE_EQ(feet.Step(3, 2), 1.27488);
  feet.SnapStep(3);
  EXPECT_EQ(feet.Step(3, 2), 80.0);
  feet.SnapSteps();
  for (int leg = 0; leg < 4; ++leg) {
    EXPECT_EQ(feet.Step(leg, 1), feet.StepTarget(leg, 1));
    EXPECT_EQ(feet.Step(leg, 2), feet.StepTarget(leg, 2));
  }
}

TEST(FootTrajectory, NonPositiveTransitionTimeBlendsInOneStep) {
  for (int32_t t : {0, -7}) {
    SCOPED_TRACE(t);
    FootTrajectory feet;
    SetDefaultFeet(feet);
    feet.SetTransitionTime(t);
    EXPECT_EQ(feet.TransitionTime(), 1.0);
    feet.SetWalkVelocity(80, 0);
    feet.ComputeStepTargets();
    feet.BlendSteps(1);
    EXPECT_EQ(feet.Step(0, 2), 80.0);
  }
}

// With a step of 80 mm/s and a stance of 1000 ms, a swing carries the foot from 40 mm behind the
// neutral point to 40 mm in front of it, lifting it 35 mm at mid-swing.
TEST(FootTrajectory, SwingLiftsAndCarriesTheFootForward) {
  FootTrajectory feet;
  SetDefaultFeet(feet);
  feet.SetWalkVelocity(80, 0);
  feet.ComputeStepTargets();
  feet.SnapSteps();
  struct Case {
    double phase;
    double foot[3];
  };
  const Case kCases[] = {
      {0.0, {0, 61, 45}},
      {1.5707963267948966, {35, 61, 85}},
      {kPi - 1e-12, {35 * std::sin(kPi - 1e-12), 61, 125}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.phase);
    const double* foot = feet.FootPoint(0, 1000, c.phase);
    EXPECT_EQ(foot, feet.Foot(0));
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(foot[axis], c.foot[axis], kTolerance) << axis;
  }
  // The swing point depends on the phase alone, not on where the foot was.
  feet.RecentreFoot(0);
  EXPECT_NEAR(feet.FootPoint(0, 1000, 0.0)[2], 45.0, kTolerance);
  // The grounded point has no lift.
  EXPECT_EQ(feet.FootPointGrounded(0, 1000, 1.5707963267948966)[0], 0.0);
}

// Over a whole stance (phase pi to 2 pi) the foot moves back by S * T / 1000; the point is
// integrated from where it is, so a new step vector changes the rate from there on.
TEST(FootTrajectory, StanceMovesTheFootBackByTheStep) {
  FootTrajectory feet;
  SetDefaultFeet(feet);
  feet.SetWalkVelocity(80, 0);
  feet.ComputeStepTargets();
  feet.SnapSteps();
  feet.RecentreFoot(1);
  feet.SetLegPhase(1, kPi);
  const double* foot = feet.FootPoint(1, 1000, 1.5 * kPi);
  EXPECT_NEAR(foot[2], 45.0, kTolerance);
  EXPECT_EQ(foot[0], 0.0);
  EXPECT_EQ(foot[1], -61.0);
  feet.SetWalkVelocity(40, 0);
  feet.ComputeStepTargets();
  feet.SnapSteps();
  EXPECT_NEAR(feet.FootPoint(1, 1000, 2.0 * kPi)[2], 25.0, kTolerance);

  FootTrajectory fixed;
  SetDefaultFeet(fixed);
  fixed.SetWalkVelocity(80, 0);
  fixed.ComputeStepTargets();
  fixed.SnapSteps();
  fixed.RecentreFoot(1);
  fixed.SetLegPhase(1, kPi);
  EXPECT_EQ(fixed.FootPointFixedStance(1, 1000, 1.5 * kPi)[2], 85.0);
}

TEST(FootTrajectory, NeutralPointsAndLiftWaitForActivation) {
  FootTrajectory feet;
  SetDefaultFeet(feet);
  feet.SetNeutralPoint(2, 0, 70, -80);
  feet.SetStepHeight(2, 50);
  EXPECT_EQ(feet.ActiveNeutral(2)[1], 61.0);
  EXPECT_EQ(feet.ActiveLift(2), 35.0);
  EXPECT_EQ(feet.FootPoint(2, 1000, 0.0)[2], -65.0);
  feet.ActivateNeutralPoint(2);
  feet.ActivateStepHeight(2);
  EXPECT_EQ(feet.ActiveNeutral(2)[1], 70.0);
  EXPECT_EQ(feet.ActiveNeutral(2)[2], -80.0);
  EXPECT_EQ(feet.ActiveLift(2), 50.0);
  EXPECT_EQ(feet.ActiveNeutral(3)[1], -61.0);
}

// A profile handed in serves all four legs and stays with the caller.
TEST(FootTrajectory, UsesAProfileHandedIn) {
  struct FlatLift : TrajectManager {
    double Lift(double) const override { return 0.5; }
  };
  FlatLift profile;
  FootTrajectory feet(&profile);
  SetDefaultFeet(feet);
  for (int leg = 0; leg < 4; ++leg) EXPECT_EQ(feet.FootPoint(leg, 1000, 0.0)[0], 17.5) << leg;
}

}  // namespace
