/*
 * Checks a single leg's kick against worked angles. Step adds its milliseconds to an elapsed time,
 * and that sum picks the phase and so the three joint angles. The call that reaches the end
 * returns 1 and clears the sum, so the same object can run another kick.
 */
#include "objects/gaitra/gait/kick_motion.h"

#include <gtest/gtest.h>

namespace {

constexpr double kQuarter = 1.570796;
constexpr double kWindUp[3] = {-1.570796, 0.5235986666666667, 2.0943946666666666};

// Stepped in 8 ms frames: wind up until 400, draw through until 800, strike until 1600.
TEST(KickMotion, RunsItsThreePhasesInEightMillisecondFrames) {
  struct Case {
    int32_t elapsed;
    int32_t done;
    double angle[3];
  };
  // r falls linearly from 1 at 400 to 0 at 800, so r = (800 - elapsed) / 400; at 600 joint 0 is
  // 0.5 * -1.570796 = -0.785398.
  const double r600 = 0.5, r792 = 8.0 / 400.0;
  const Case kCases[] = {
      {8, 0, {kWindUp[0], kWindUp[1], kWindUp[2]}},
      {392, 0, {kWindUp[0], kWindUp[1], kWindUp[2]}},
      {400, 0, {kWindUp[0], kWindUp[1], kWindUp[2]}},  // first draw-through frame, r = 1
      {600, 0, {r600 * -kQuarter, kWindUp[1], (1 - r600) * kQuarter + r600 * kWindUp[2]}},
      {792, 0, {r792 * -kQuarter, kWindUp[1], (1 - r792) * kQuarter + r792 * kWindUp[2]}},
      {800, 0, {kQuarter, -0.5, 0}},
      {1592, 0, {kQuarter, -0.5, 0}},
      {1600, 1, {kQuarter, -0.5, 0}},  // ended: the angles stay
  };
  // All rows share this kick, so their times must rise in multiples of 8 or the loop would step
  // past a row.
  KickMotion kick(0);
  kick.SetKickAngle(0.5);
  int32_t elapsed = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.elapsed);
    int32_t done = 0;
    while (elapsed < c.elapsed) {
      done = kick.Step(8);
      elapsed += 8;
      if (elapsed < c.elapsed) {
        ASSERT_EQ(done, 0);
      }
    }
    EXPECT_EQ(done, c.done);
    for (int joint = 0; joint < 3; ++joint)
      EXPECT_DOUBLE_EQ(kick.Angle(joint), c.angle[joint]) << joint;
  }
  EXPECT_EQ(kick.Elapsed(), 0);
  EXPECT_EQ(kick.Step(8), 0);  // the next kick starts from the wind-up
  EXPECT_EQ(kick.Angle(0), kWindUp[0]);
}

TEST(KickMotion, StrikesSidewaysByTheSideSign) {
  struct Case {
    int32_t side;
    double angle, strike;
  };
  const Case kCases[] = {{0, 0.5, -0.5}, {1, 0.5, 0.5}, {1, -0.25, -0.25}, {2, 0.5, 0.0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.side);
    KickMotion kick(c.side);
    kick.SetKickAngle(c.angle);
    // One long step lands straight in the strike, since the phase follows the elapsed sum and not
    // the number of calls.
    kick.Step(800);
    EXPECT_EQ(kick.Angle(1), c.strike);
  }
}

TEST(KickMotion, SetTimesReplacesNonPositiveDurationsByOne) {
  KickMotion kick(1);
  EXPECT_EQ(kick.Boundary(0), 500);
  EXPECT_EQ(kick.Boundary(1), 400);
  kick.SetTimes(100, 0, -5, 200);
  // Running sums of the durations, with 0 and -5 counted as 1: 100, 100 + 1, 101 + 1, 102 + 200.
  const int32_t kBoundaries[4] = {100, 101, 102, 302};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kick.Boundary(i), kBoundaries[i]);
  EXPECT_EQ(kick.Step(101), 0);
  EXPECT_EQ(kick.Angle(0), -kQuarter * 1.0);  // r = 1 at the start of the draw-through
  EXPECT_EQ(kick.Step(1), 0);
  EXPECT_EQ(kick.Angle(0), kQuarter);
  kick.Reset();
  EXPECT_EQ(kick.Elapsed(), 0);
}

}  // namespace
