#include "objects/gaitra/gait_level.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gaitra::GaitLevel;

// Legs 0 and 1 in swing, 2 and 3 in stance.
constexpr double kPhases[4] = {1.0, 3.0, 3.141592, 5.0};
constexpr int32_t kAgreeing[4] = {0, 0, 1, 1};
constexpr int32_t kDisagreeing[4] = {1, 1, 0, 0};

// One gait cycle of frames: cycle times 100, 200, ... then the wrap at 50. Each frame before the
// wrap agrees in `agreeFrames` of them, the wrap frame agrees when agreeFrames > 0.
void RunCycle(GaitLevel& level, int frames, int agreeFrames) {
  for (int f = 1; f <= frames; ++f) {
    level.OnSensorFrame(100.0f * f, kPhases, f <= agreeFrames ? kAgreeing : kDisagreeing);
  }
  level.OnSensorFrame(50.0f, kPhases, agreeFrames > 0 ? kAgreeing : kDisagreeing);
}

TEST(GaitLevelTest, SamplesOnlyWhenTheGaitMovesAndEvaluatesAtTheWrap) {
  GaitLevel level;
  EXPECT_FALSE(level.OnSensorFrame(0.0f, kPhases, kAgreeing));  // the gait stands
  EXPECT_EQ(level.SampleCount(), 0);
  EXPECT_FALSE(level.OnSensorFrame(100.0f, kPhases, kAgreeing));
  EXPECT_EQ(level.SampleCount(), 4);
  EXPECT_EQ(level.AgreeCount(), 4);
  const int32_t mixed[4] = {0, 1, 1, 0};  // legs 0 and 2 agree
  EXPECT_FALSE(level.OnSensorFrame(200.0f, kPhases, mixed));
  EXPECT_EQ(level.SampleCount(), 8);
  EXPECT_EQ(level.AgreeCount(), 6);
  EXPECT_TRUE(level.OnSensorFrame(40.0f, kPhases, kAgreeing));  // 10 of 12 agree: good
  EXPECT_EQ(level.Run(), 1);
  EXPECT_EQ(level.SampleCount(), 0);
  EXPECT_EQ(level.AgreeCount(), 0);
}

TEST(GaitLevelTest, RunsOfGoodAndBadCyclesMoveTheLevelWithinItsRange) {
  GaitLevel level;
  // A bad cycle after good ones resets the run to 0; a good one after bad ones sets it to 1.
  const struct {
    bool good;
    int32_t run, level;
    // clang-format off
  } steps[] = {
      {true, 1, 8},  {true, 2, 8},   {false, 0, 8},  {false, -1, 8}, {true, 1, 8},
      {false, 0, 8}, {false, -1, 8}, {false, -2, 8}, {false, 0, 7},  {false, -1, 7},
      {false, -2, 7}, {false, 0, 6}, {false, -1, 6}, {false, -2, 6}, {false, 0, 5},
      {false, -1, 5}, {false, -2, 5}, {false, 0, 5},  // never below 5
      {true, 1, 5},  {true, 2, 5},   {true, 3, 5},   {true, 4, 5},   {true, 5, 5},
      {true, 6, 5},  {true, 0, 6},
  };
  // clang-format on
  int i = 0;
  for (const auto& s : steps) {
    RunCycle(level, 3, s.good ? 3 : 0);
    EXPECT_EQ(level.Run(), s.run) << "cycle " << i;
    EXPECT_EQ(level.Level(), s.level) << "cycle " << i;
    ++i;
  }
}

TEST(GaitLevelTest, ThresholdDependsOnTheLevel) {
  // 16 samples, 10 agree: 0.625. Good at level 8 (0.55), bad at level 6 (0.65).
  GaitLevel atEight;
  const int32_t half[4] = {0, 1, 1, 0};
  atEight.OnSensorFrame(100.0f, kPhases, kAgreeing);
  atEight.OnSensorFrame(200.0f, kPhases, half);
  atEight.OnSensorFrame(300.0f, kPhases, half);
  atEight.OnSensorFrame(50.0f, kPhases, half);
  EXPECT_EQ(atEight.Run(), 1);

  GaitLevel atSix;
  for (int c = 0; c < 6; ++c) RunCycle(atSix, 1, 0);  // down to 6
  ASSERT_EQ(atSix.Level(), 6);
  atSix.OnSensorFrame(100.0f, kPhases, kAgreeing);
  atSix.OnSensorFrame(200.0f, kPhases, half);
  atSix.OnSensorFrame(300.0f, kPhases, half);
  atSix.OnSensorFrame(50.0f, kPhases, half);
  EXPECT_EQ(atSix.Run(), -1);
}

}  // namespace
