/*
 * Drives the steps of AccelerationState one by one, writing the fields each step reads instead of
 * feeding whole sensor frames. DetectFall and DetectRecovery leave their verdict in fallInput, and
 * NextFallState then moves fallState by it. The fall window's statistics and the finished warm-up
 * are shared by the whole program, so most tests begin with a LoadedState, while those about
 * sharing add a plain AccelerationState that must not reload.
 */
#include "objects/gravix/fall_state.h"

#include <gtest/gtest.h>

#include "objects/gravix/gravix_message.h"
#include "tests/objects/gravix/gravix_load.h"

namespace gravix {
namespace {

// The acceleration state of a freshly loaded Gravix.
struct LoadedState : AccelerationState {
  LoadedState() { LoadGravix(); }
};

// Fills just the slot at ringIndex, so ringIndex has to be set before this call.
void SetSmoothed(AccelerationState& s, float a, float b, float c) {
  s.smoothed[kAxisA][s.ringIndex] = a;
  s.smoothed[kAxisB][s.ringIndex] = b;
  s.smoothed[kAxisC][s.ringIndex] = c;
}

// A above 0.5 wins even over much larger B and C. Otherwise A must exceed a bound that depends on
// C, and the larger of B and C by size decides, with its sign. The earlier attitude matters when A
// is far negative: -0.8 gives kGravixAttitudeDown after 2, 16 or kGravixAttitudeCNeg, but changes
// nothing after 1 or 128.
TEST(ClassifyAttitude, ClassesFromTheSmoothedAccelerations) {
  struct Case {
    const char* name;
    int32_t before;
    float a, b, c;
    int32_t after;
  };
  // clang-format off
  const Case cases[] = {
      {"A above 0.5 wins", 128, 0.6f, 5.0f, -5.0f, kGravixAttitudeUp},
      {"C dominant, negative", 1, -0.5f, 0.2f, -0.3f, kGravixAttitudeCNeg},
      {"C dominant, positive", 1, -0.5f, 0.2f, 0.3f, kGravixAttitudeCPos},
      {"B dominant, negative", 1, -0.5f, -0.3f, 0.2f, kGravixAttitudeBNeg},
      {"B dominant, positive", 1, -0.5f, 0.3f, 0.2f, kGravixAttitudeBPos},
      {"equal sizes go to B", 1, 0.0f, -0.3f, 0.3f, kGravixAttitudeBNeg},
      {"C at -0.5: bound -0.4, unchanged", 4, -0.5f, 0.1f, -0.5f, 4},
      {"C above -0.4: bound -0.6, A -0.59 classifies", 1, -0.59f, 0.01f, 0.05f, kGravixAttitudeCPos},
      {"A below the bound: unchanged", 1, -0.65f, 0.1f, 0.05f, 1},
      {"upside down after an attitude", 2, -0.8f, 0.0f, 0.0f, kGravixAttitudeDown},
      {"upside down after 0x4000", kGravixAttitudeCNeg, -0.8f, 0.0f, 0.0f, kGravixAttitudeDown},
      {"upside down stays 16", 16, -0.8f, 0.0f, 0.0f, kGravixAttitudeDown},
      {"upside down after 128: unchanged", 128, -0.8f, 0.0f, 0.0f, 128},
      {"upside down before any attitude: unchanged", 1, -0.8f, 0.0f, 0.0f, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedState s;
    s.ringIndex = 7;
    s.attitude = c.before;
    SetSmoothed(s, c.a, c.b, c.c);
    s.ClassifyAttitude();
    EXPECT_EQ(s.attitude, c.after);
  }
}

// One frame of the recovery test: paws down, smoothed C, total variance.
struct StillFrame {
  int32_t paws;
  float c;
  float variance;
};

// NextFallState is not called between frames, so fallState stays kFallen throughout and the result
// is the bare verdict of DetectRecovery.
int32_t RunRecovery(AccelerationState& s, const std::vector<StillFrame>& frames) {
  for (const auto& f : frames) {
    s.pawCount = f.paws;
    SetSmoothed(s, -1.0f, 0.0f, f.c);
    s.totalVariance = f.variance;
    s.DetectRecovery();
  }
  return s.fallInput;
}

TEST(DetectRecovery, FiveQuietFramesWithTwoPawsDownRecover) {
  struct Case {
    const char* name;
    std::vector<StillFrame> frames;
    int32_t fallInput;
    int32_t stillCount;
  };
  // Each sample departs from a quiet frame in what it tests: tilted and over have four paws down
  // and no variance, so C alone holds them back. Skipped frames keep the count, so quiet, quiet,
  // onePaw and three more quiet ones reach five. With moving after three quiet frames the count
  // restarts, and the four that follow are too few.
  const StillFrame quiet{2, 0.0f, 0.00001f}, onePaw{1, 0.0f, 0.00001f}, moving{4, 0.0f, 0.00002f},
      tilted{4, 0.61f, 0.0f}, over{4, -0.91f, 0.0f};
  // clang-format off
  const Case cases[] = {
      {"five quiet", {quiet, quiet, quiet, quiet, quiet}, kGravixRecovered, 0},
      {"four quiet", {quiet, quiet, quiet, quiet}, kGravixFall, 4},
      {"one paw neither counts nor resets", {quiet, quiet, onePaw, quiet, quiet, quiet}, kGravixRecovered, 0},
      {"movement resets", {quiet, quiet, quiet, moving, quiet, quiet, quiet, quiet}, kGravixFall, 4},
      {"C out of range skips", {quiet, tilted, quiet, over, quiet, quiet, quiet}, kGravixRecovered, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedState s;
    s.fallState = kFallen;
    s.fallInput = kGravixFall;
    EXPECT_EQ(RunRecovery(s, c.frames), c.fallInput);
    EXPECT_EQ(s.stillCount, c.stillCount);
  }
}

TEST(DetectRecovery, ARequestRecoversAtOnce) {
  LoadedState s;
  s.fallState = kFallen;
  s.fallInput = kGravixFall;
  s.stillCount = 3;
  s.recoveryRequest = 1;
  // With no paw down the count of quiet frames could not bring the recovery, so it must come from
  // the request.
  s.pawCount = 0;
  s.DetectRecovery();
  EXPECT_EQ(s.fallInput, kGravixRecovered);
  EXPECT_EQ(s.recoveryRequest, 0);
  EXPECT_EQ(s.stillCount, 0);
}

// One frame of the fall test: magnitude, its rise, paws down.
struct FallFrame {
  float magnitude;
  float delta;
  int32_t paws;
};

// The rise is taken from the frame as given, not worked out from the previous magnitude, so a test
// can pair any rise with any magnitude.
void RunFall(AccelerationState& s, const std::vector<FallFrame>& frames, float a = -0.9f) {
  for (const auto& f : frames) {
    s.magnitude = f.magnitude;
    s.magnitudeDelta = f.delta;
    s.pawCount = f.paws;
    SetSmoothed(s, a, 0.0f, 0.0f);
    s.DetectFall();
  }
}

// Builds the ten frames of one window. The first rise of 0.07 opens it, and eight resting frames
// run the countdown out. For 0.75 then 0.85 the second rise is 0.10, larger than the opening one,
// as a fall needs; for 0.75 then 0.76 it is 0.01.
std::vector<FallFrame> Window(float first, float second, float rest, int32_t paws) {
  std::vector<FallFrame> frames{{first, 0.07f, paws}, {second, second - first, paws}};
  for (int i = 0; i < 8; ++i) frames.push_back({rest, 0.0f, paws});
  return frames;
}

// Without the tenth frame the countdown has not ended, so no verdict is due yet.
std::vector<FallFrame> Shortened(std::vector<FallFrame> frames) {
  frames.pop_back();
  return frames;
}

TEST(DetectFall, ARiseThenHigherMagnitudeWithNoPawDownIsAFall) {
  struct Case {
    const char* name;
    std::vector<FallFrame> frames;
    float a;
    int32_t fallInput;
  };
  // clang-format off
  const Case cases[] = {
      {"fall", Window(0.75f, 0.85f, 0.85f, 0), -0.9f, kGravixFall},
      {"paws down all along", Window(0.75f, 0.85f, 0.85f, 1), -0.9f, 1},
      {"minimum after the maximum", Window(0.85f, 0.75f, 0.75f, 0), -0.9f, 1},
      {"second rise too small", Window(0.75f, 0.76f, 0.76f, 0), -0.9f, 1},
      {"magnitude not above 0.7", Window(0.65f, 0.75f, 0.75f, 0), -0.9f, 1},
      {"A not below -0.5", Window(0.75f, 0.85f, 0.85f, 0), -0.4f, 1},
      {"window not yet closed", Shortened(Window(0.75f, 0.85f, 0.85f, 0)), -0.9f, 1},
      {"rises of 0.06 open no window", {{0.75f, 0.06f, 0}, {0.81f, 0.06f, 0}, {0.87f, 0.06f, 0}}, -0.9f, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedState s;
    RunFall(s, c.frames, c.a);
    EXPECT_EQ(s.fallInput, c.fallInput);
  }
}

TEST(DetectFall, EvaluationResetsTheWindowStatisticsButKeepsTheWindowOpen) {
  LoadedState s;
  RunFall(s, {{0.75f, 0.07f, 0}, {0.85f, 0.1f, 1}});  // a paw down evaluates on the second frame
  EXPECT_EQ(s.fallInput, 1);
  EXPECT_EQ(s.fallWindow, 8);
  // The extremes go back to values that the next frame's magnitude replaces at once. Their
  // positions and the largest rise stay: the minimum 0.75 was taken with the countdown at 10, the
  // maximum 0.85 with it at 9.
  EXPECT_EQ(windowMin, 10.0f);
  EXPECT_EQ(windowMax, -10.0f);
  EXPECT_EQ(peakAt, -1);
  EXPECT_EQ(maxAt, 9);
  EXPECT_EQ(minAt, 10);
  EXPECT_FLOAT_EQ(maxDelta, 0.1f);
}

// The window's statistics belong to the program, not to one object: a window opened by another
// object of the same program starts from what the last evaluation left.
TEST(DetectFall, WindowStatisticsOutliveTheObjectThatTookThem) {
  {
    LoadedState first;
    RunFall(first, {{0.75f, 0.07f, 0}});  // opens a window and takes its maximum
  }
  // A LoadedState here would load again and could wipe the statistics this test wants left over.
  AccelerationState second;
  RunFall(second, {{0.70f, 0.07f, 0}});  // opens another: the first one's maximum still stands
  EXPECT_EQ(windowMax, 0.75f);
  EXPECT_EQ(windowMin, 0.70f);
  // The countdown, unlike the statistics, belongs to each object: this one has taken a single
  // frame of its own window.
  EXPECT_EQ(second.fallWindow, 9);
}

TEST(FallState, FallAndRecoveryMoveTheStateOnlyInOrder) {
  LoadedState s;
  s.fallInput = kGravixRecovered;
  s.NextFallState();
  EXPECT_EQ(s.fallState, kUpright);
  s.fallInput = kGravixFall;
  s.NextFallState();
  EXPECT_EQ(s.fallState, kFallen);
  s.NextFallState();
  EXPECT_EQ(s.fallState, kFallen);
  s.fallInput = kGravixRecovered;
  s.NextFallState();
  EXPECT_EQ(s.fallState, kUpright);
}

TEST(FallState, TheFirstProcessedFrameRisesFromMagnitudeOne) {
  LoadedState s;
  // With every slot of an axis equal, neither the weights nor the ring position affect the
  // smoothed value.
  for (int axis = 0; axis < 3; ++axis) {
    for (float& r : s.rawRing[axis]) r = axis == kAxisA ? 0.5f : 0.0f;
  }
  s.Smooth();
  // The magnitude is the sum of the squares without a root: 0.5 * 0.5 = 0.25. The previous
  // magnitude starts at 1, so the first change is -0.75; starting from 0, a reading of 1 at rest
  // would look like a large rise and could open a fall window.
  EXPECT_FLOAT_EQ(s.magnitude, 0.25f);
  EXPECT_FLOAT_EQ(s.magnitudeDelta, 0.25f - 1.0f);
  EXPECT_FLOAT_EQ(s.previousMagnitude, 0.25f);
}

TEST(FallState, WarmUpHoldsTheFirst31FramesOnceAfterLoad) {
  LoadedState s;
  const int32_t raw[3][4] = {};
  for (int frame = 1; frame <= 31; ++frame) {
    s.TakeSamples(raw, 4);
    EXPECT_TRUE(s.WarmingUp()) << "frame " << frame;
    s.AdvanceRing();
  }
  // The 32nd call leaves sampleCount at 31, where it stops.
  s.TakeSamples(raw, 4);
  EXPECT_FALSE(s.WarmingUp());
  EXPECT_EQ(s.sampleCount, 31);
  // A new start does not warm up again, nor does another object of the same program.
  s.StartFallState();
  s.PauseAfterEvent();
  s.TakeSamples(raw, 4);
  EXPECT_FALSE(s.WarmingUp());
  // The pause restarts the count without restarting the warm-up, so a low sampleCount alone does
  // not mean that the rings are still filling.
  EXPECT_EQ(s.sampleCount, 1);
  AccelerationState second;
  second.TakeSamples(raw, 4);
  EXPECT_FALSE(second.WarmingUp());
  EXPECT_EQ(second.sampleCount, 1);
}

}  // namespace
}  // namespace gravix
