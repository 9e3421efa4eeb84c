#include "objects/gaitra/gait/gait_cycle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159;  // the clock's own constant

struct PhaseCase {
  int32_t time;
  double leg[4];
};

void ExpectPhases(GaitCycle& cycle, const PhaseCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].time);
    cycle.AdvanceCycle(cases[i].time - cycle.Time());
    ASSERT_EQ(cycle.Time(), cases[i].time);
    for (int leg = 0; leg < 4; ++leg) {
      SCOPED_TRACE(leg);
      EXPECT_DOUBLE_EQ(cycle.LegPhase(leg), cases[i].leg[leg]);
    }
  }
}

// Period 1000, swing 250, offsets 0, 0.5, 0.75, 0.25: leg 2's swing (750 to 1000) ends exactly at
// the cycle end and wraps to 0.
TEST(GaitCycle, DefaultsGiveTheSwingWindowsOfEachLeg) {
  GaitCycle cycle;
  EXPECT_EQ(cycle.Period(), 1000);
  const int32_t kStarts[4] = {0, 500, 750, 250};
  const int32_t kEnds[4] = {250, 750, 0, 500};
  for (int leg = 0; leg < 4; ++leg) {
    EXPECT_EQ(cycle.SwingStart(leg), kStarts[leg]);
    EXPECT_EQ(cycle.SwingEnd(leg), kEnds[leg]);
    EXPECT_EQ(cycle.StanceTime(leg), 750);
  }
  const PhaseCase kCases[] = {
      {0, {0.0, 1000 * kPi / 750, 750 * kPi / 750, 1250 * kPi / 750}},
      {125, {125 * kPi / 250, 1125 * kPi / 750, 875 * kPi / 750, 1375 * kPi / 750}},
      {250, {750 * kPi / 750, 1250 * kPi / 750, 1000 * kPi / 750, 0.0}},
      {500, {1000 * kPi / 750, 0.0, 1250 * kPi / 750, 750 * kPi / 750}},
      {750, {1250 * kPi / 750, 750 * kPi / 750, 0.0, 1000 * kPi / 750}},
      {999, {1499 * kPi / 750, 999 * kPi / 750, 249 * kPi / 250, 1249 * kPi / 750}},
  };
  ExpectPhases(cycle, kCases, std::size(kCases));
  EXPECT_EQ(cycle.AdvanceCycle(1), 0);
  EXPECT_DOUBLE_EQ(cycle.CyclePhase(), 0.0);
  EXPECT_EQ(cycle.AdvanceCycle(250), 250);
  EXPECT_DOUBLE_EQ(cycle.CyclePhase(), 250 * 6.28318 / 1000);
  EXPECT_EQ(cycle.MidSwingTime(1), 625);
}

// Set 1's rear legs: offset 0.75 with a 600 ms swing in a 2400 ms cycle wraps (swing 1800 to 0).
TEST(GaitCycle, SwingWrappingOverTheCycleEnd) {
  GaitCycle cycle;
  const double kOffsets[4] = {0.0, 0.5, 0.75, 0.25};
  for (int leg = 0; leg < 4; ++leg) {
    cycle.SetPhaseOffset(leg, kOffsets[leg]);
    cycle.SetSwingTime(leg, 600);
  }
  cycle.SetPeriod(2400);
  cycle.PrepareCycle();
  EXPECT_EQ(cycle.SwingStart(2), 1800);
  EXPECT_EQ(cycle.SwingEnd(2), 0);
  EXPECT_EQ(cycle.StanceTime(2), 1800);
  struct Case {
    int32_t time;
    double phase;
  };
  const Case kCases[] = {
      {0, 1800 * kPi / 1800},     // swing has just ended
      {900, 2700 * kPi / 1800},   // mid-stance
      {1799, 3599 * kPi / 1800},  // stance about to end
      {1800, 0.0},                // head of the swing
      {2100, 300 * kPi / 600},    // mid-swing
      {2399, 599 * kPi / 600},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.time);
    cycle.AdvanceCycle(c.time - cycle.Time());
    EXPECT_DOUBLE_EQ(cycle.LegPhase(2), c.phase);
  }
}

// Phase offsets are single-precision values: 0.65f and 0.15f of 800 truncate to 519 and 120.
TEST(GaitCycle, SwingStartIsTruncatedTowardZero) {
  GaitCycle cycle;
  const float kOffsets[4] = {0.0f, 0.5f, 0.65f, 0.15f};
  for (int leg = 0; leg < 4; ++leg) {
    cycle.SetPhaseOffset(leg, static_cast<double>(kOffsets[leg]));
    cycle.SetSwingTime(leg, 280);
  }
  cycle.SetPeriod(800);
  cycle.PrepareCycle();
  const int32_t kStarts[4] = {0, 400, 519, 120};
  const int32_t kEnds[4] = {280, 680, 799, 400};
  for (int leg = 0; leg < 4; ++leg) {
    SCOPED_TRACE(leg);
    EXPECT_EQ(cycle.SwingStart(leg), kStarts[leg]);
    EXPECT_EQ(cycle.SwingEnd(leg), kEnds[leg]);
  }
}

TEST(GaitCycle, NonPositiveTimesAreReplacedByOne) {
  GaitCycle cycle;
  cycle.SetPeriod(0);
  cycle.SetSwingTime(3, -5);
  cycle.PrepareCycle();
  EXPECT_EQ(cycle.EffectivePeriod(), 1);
  EXPECT_EQ(cycle.ActiveSwingTime(3), 1);
  EXPECT_EQ(cycle.StanceTime(0), 1);
  EXPECT_EQ(cycle.AdvanceCycle(8), 0);
  EXPECT_EQ(cycle.AdvanceCycle(8), 0);
  EXPECT_DOUBLE_EQ(cycle.CyclePhase(), 0.0);
  for (int leg = 0; leg < 4; ++leg) EXPECT_TRUE(std::isfinite(cycle.LegPhase(leg))) << leg;
}

// New timing is only stored: the clock keeps the prepared swing times, period and offsets until the
// next PrepareCycle, so a swing never changes length mid-cycle.
TEST(GaitCycle, NewTimingWaitsForPrepareCycle) {
  GaitCycle cycle;
  cycle.AdvanceCycle(100);
  cycle.SetSwingTime(0, 500);
  cycle.SetPeriod(2000);
  cycle.SetPhaseOffset(1, 0.25);
  cycle.AdvanceCycle(0);
  EXPECT_DOUBLE_EQ(cycle.LegPhase(0), 100 * kPi / 250);
  EXPECT_EQ(cycle.ActiveSwingTime(0), 250);
  EXPECT_EQ(cycle.EffectivePeriod(), 1000);
  EXPECT_EQ(cycle.SwingStart(1), 500);
  EXPECT_EQ(cycle.MidSwingTime(0), 125);
  cycle.PrepareCycle();
  cycle.AdvanceCycle(0);
  EXPECT_DOUBLE_EQ(cycle.LegPhase(0), 100 * kPi / 500);
  EXPECT_EQ(cycle.EffectivePeriod(), 2000);
  EXPECT_EQ(cycle.SwingStart(1), 500);
  EXPECT_EQ(cycle.StanceTime(0), 1500);
  EXPECT_EQ(cycle.MidSwingTime(0), 250);
}

}  // namespace
