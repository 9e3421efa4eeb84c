#include "objects/gaitra/gait/gait_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr double kWindUp[3] = {-1.570796, 0.5235986666666667, 2.0943946666666666};
constexpr double kPush = 0.2617991765340169;

// An engine walking straight ahead at 80 mm/s on the given set, its clock at 0.
std::unique_ptr<GaitEngine> WalkingEngine(int32_t index) {
  auto engine = std::make_unique<GaitEngine>();
  engine->SelectApplyNow(index, 0);
  engine->SetWalkVelocity(80, 0);
  engine->ApplyWalkCommand();
  engine->StartWalking();
  return engine;
}

void StepFrames(GaitEngine& engine, int frames) {
  for (int i = 0; i < frames; ++i) engine.StepFrame(8);
}

struct Pose {
  double angle[4][3];
  bool operator==(const Pose& other) const {
    return std::memcmp(angle, other.angle, sizeof angle) == 0;
  }
};

Pose PoseOf(const GaitEngine& engine) {
  Pose pose;
  for (int leg = 0; leg < 4; ++leg) {
    for (int joint = 0; joint < 3; ++joint) pose.angle[leg][joint] = engine.Leg(leg).Angle(joint);
  }
  return pose;
}

// Steps until the mode changes; returns the number of frames stepped (-1 if it did not change).
int StepUntilModeLeaves(GaitEngine& engine, GaitMode mode, int limit) {
  for (int i = 1; i <= limit; ++i) {
    engine.StepFrame(8);
    if (engine.Mode() != mode) return i;
  }
  return -1;
}

TEST(GaitEngine, StartsHaltedOnSetOneAppliedAtOnce) {
  const GaitEngine engine;
  EXPECT_EQ(engine.Mode(), GaitMode::Halted);
  EXPECT_EQ(engine.SavedMode(), GaitMode::Halted);
  EXPECT_EQ(engine.LegsInStance(), 4);
  EXPECT_EQ(engine.Current(), &engine.Slot(0));
  EXPECT_EQ(engine.TransitionTime(), 500);
  EXPECT_EQ(engine.Cycle().EffectivePeriod(), 2400);
  EXPECT_EQ(engine.Cycle().SwingStart(2), 1800);
  EXPECT_EQ(engine.CyclePending(), 0);
  EXPECT_EQ(engine.BodyPending(), 0);
  EXPECT_EQ(engine.FootPending(3), 0);
  EXPECT_EQ(engine.Feet().ActiveNeutral(2)[1], 56.0);
  EXPECT_EQ(engine.Feet().ActiveNeutral(2)[2], -95.0);
  EXPECT_EQ(engine.Posture().BodyHeight(), 130.0);
  EXPECT_DOUBLE_EQ(engine.Frame().Centre()[0], 130 * std::cos(static_cast<double>(0.052359868f)));
  int32_t p = 0, i = 0, d = 0;
  engine.GetJointGains(0, 2, &p, &i, &d);
  EXPECT_EQ(p, 35);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(engine.GetJointAngle(0, 3), 0.0);
}

TEST(GaitEngine, SelectParamSetOnlyChangesTheCurrentSet) {
  struct Case {
    int32_t index, slot, result;
  };
  const Case kCases[] = {{3, 1, 1}, {10, 10, 1}, {11, 9, 1}, {15, 7, 1},
                         {0, 7, 0}, {16, 7, 0},  {-1, 7, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    GaitEngine engine;
    EXPECT_EQ(engine.SelectParamSet(c.index), c.result);
    EXPECT_EQ(engine.Current(), &engine.Slot(c.slot));
    EXPECT_EQ(engine.Cycle().Period(), 2400);
    EXPECT_EQ(engine.TransitionTime(), 500);
  }
  GaitEngine engine;
  engine.SelectParamSet(10);
  const LocomoParamStruct defaults;
  EXPECT_EQ(std::memcmp(engine.Current(), &defaults, sizeof defaults), 0);
}

TEST(GaitEngine, SelectApplyReportsTheFallbackAndForcesTheTransition) {
  GaitEngine engine;
  EXPECT_EQ(engine.SelectApplyNow(16, 0), 0);
  EXPECT_EQ(engine.Current(), &engine.Slot(7));
  EXPECT_EQ(engine.Cycle().EffectivePeriod(), 1536);
  EXPECT_EQ(engine.SelectApply(9, 1), 1);
  EXPECT_EQ(engine.TransitionTime(), 3500);
  EXPECT_EQ(engine.Feet().TransitionTime(), 3500.0);
  EXPECT_EQ(engine.SelectApply(9, 0), 1);
  EXPECT_EQ(engine.TransitionTime(), 2000);
}

TEST(GaitEngine, StartWalkingOnlyFromHalted) {
  auto engine = WalkingEngine(8);
  EXPECT_EQ(engine->Mode(), GaitMode::Walking);
  EXPECT_EQ(engine->BlendRemaining(), 1000);
  StepFrames(*engine, 10);
  EXPECT_EQ(engine->BlendRemaining(), 920);
  engine->StartWalking();
  EXPECT_EQ(engine->BlendRemaining(), 920);
  EXPECT_EQ(engine->Mode(), GaitMode::Walking);
}

// Set 8: period 1536, swings 0-384 (leg 0), 768-1152 (leg 1), 1152-1536 (leg 2), 384-768 (leg 3).
// A leg counts as entering stance in the frame after the first one that put it past pi.
TEST(GaitEngine, CountsEachSwingToStanceTransitionOnce) {
  auto engine = WalkingEngine(8);
  StepFrames(*engine, 2);
  EXPECT_EQ(engine->StanceEntries(), 3);  // legs 1 to 3 start in stance
  engine->ResetStanceEntries();
  int entryFrames[8] = {};
  int entries = 0;
  for (int frame = 3; frame <= 200; ++frame) {
    const int32_t time = engine->StepFrame(8);
    EXPECT_EQ(time, (8 * frame) % 1536);
    if (engine->StanceEntries() > entries && entries < 8) entryFrames[entries++] = frame;
    entries = engine->StanceEntries();
  }
  ASSERT_EQ(entries, 4);
  const int kExpected[4] = {50, 98, 146, 194};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(entryFrames[i], kExpected[i]) << i;
}

TEST(GaitEngine, HaltedFramesKeepTheClockAndThePose) {
  GaitEngine engine;
  const Pose before = PoseOf(engine);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(engine.StepFrame(8), 0);
    EXPECT_EQ(engine.Cycle().Time(), 0);
    EXPECT_TRUE(PoseOf(engine) == before);
  }
}

TEST(GaitEngine, FrameOfZeroMillisecondsReproducesThePose) {
  auto engine = WalkingEngine(8);
  StepFrames(*engine, 200);  // the blend is over
  ASSERT_EQ(engine->BlendRemaining(), 0);
  const Pose before = PoseOf(*engine);
  const double step = engine->Feet().Step(0, 2);
  EXPECT_EQ(engine->StepFrame(0), 1600 % 1536);
  EXPECT_TRUE(PoseOf(*engine) == before);
  EXPECT_EQ(engine->Feet().Step(0, 2), step);
}

// Set 7 (swings 0-600, 1100-1700, 1650-2150, 550-1050 in 2200) has all four feet down first at
// 1056.
TEST(GaitEngine, StoppingHaltsWhenAllFourLegsAreInStance) {
  auto engine = WalkingEngine(7);
  engine->StopWalking();
  EXPECT_EQ(engine->Mode(), GaitMode::Stopping);
  EXPECT_EQ(StepUntilModeLeaves(*engine, GaitMode::Stopping, 400), 133);
  EXPECT_EQ(engine->Mode(), GaitMode::Halted);
  EXPECT_EQ(engine->CycleTime(), 1056);
  EXPECT_EQ(engine->StepFrame(8), 1056);
  engine->StopWalking();
  EXPECT_EQ(engine->Mode(), GaitMode::Halted);
}

// Applying set 4 (period 512, swing 256, profile 4, default gains) in mid-cycle of set 8: the gains
// change at once, every leg keeps set 8's clock until the cycle wraps, each neutral point waits for
// its leg's mid-swing, and the body offsets and profile for the wrap.
TEST(GaitEngine, DeferredSetWaitsForTheCycleWrapAndMidSwing) {
  auto engine = WalkingEngine(8);
  auto twin = WalkingEngine(8);
  StepFrames(*engine, 50);
  StepFrames(*twin, 50);
  EXPECT_EQ(engine->SelectApply(4, 0), 1);
  EXPECT_EQ(engine->CyclePending(), 1);
  EXPECT_EQ(engine->BodyPending(), 1);
  int32_t p = 0, i = 0, d = 0;
  engine->GetJointGains(1, 0, &p, &i, &d);
  EXPECT_EQ(p, 32);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(d, 128);
  EXPECT_EQ(engine->Posture().ActiveProfileType(), 0);

  for (int frame = 51; frame < 192; ++frame) {
    SCOPED_TRACE(frame);
    engine->StepFrame(8);
    twin->StepFrame(8);
    for (int leg = 0; leg < 4; ++leg) ASSERT_EQ(engine->LegPhase(leg), twin->LegPhase(leg)) << leg;
    const int32_t t = engine->CycleTime();
    // leg 3's mid-swing is 480-672, leg 1's 864-1056 (exclusive)
    EXPECT_EQ(engine->Feet().ActiveNeutral(3)[2], t > 480 ? -89.2f : -84.2f);
    EXPECT_EQ(engine->Feet().ActiveNeutral(1)[2], t > 864 ? 64.2f : 79.2f);
    EXPECT_EQ(engine->Feet().ActiveNeutral(0)[2], 79.2f);
  }
  EXPECT_EQ(engine->Cycle().EffectivePeriod(), 1536);
  EXPECT_EQ(engine->CyclePending(), 1);
  EXPECT_EQ(engine->StepFrame(8), 0);  // the wrap
  EXPECT_EQ(engine->CyclePending(), 0);
  EXPECT_EQ(engine->BodyPending(), 0);
  EXPECT_EQ(engine->Cycle().EffectivePeriod(), 512);
  EXPECT_EQ(engine->Cycle().ActiveSwingTime(2), 256);
  EXPECT_EQ(engine->StanceTime(2), 256);
  EXPECT_EQ(engine->Posture().ActiveProfileType(), 4);
  EXPECT_DOUBLE_EQ(engine->Frame().Centre()[0], 115 * std::cos(static_cast<double>(0.104719736f)));
  EXPECT_EQ(engine->StepFrame(8), 8);
}

// An immediate application hands the posture the profile type of the set applied before it, and
// recentres stance feet on the neutral points active before it.
TEST(GaitEngine, ImmediateSetKeepsTheOrderOfItsSteps) {
  GaitEngine engine;
  struct Case {
    int32_t index, activeType;
  };
  const Case kCases[] = {{2, 0}, {3, -1}, {4, 1}, {4, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    engine.SelectApplyNow(c.index, 0);
    EXPECT_EQ(engine.Posture().ActiveProfileType(), c.activeType);
  }
  EXPECT_EQ(engine.Cycle().EffectivePeriod(), 512);
  EXPECT_EQ(engine.Feet().ActiveNeutral(0)[2], 64.2f);

  auto walking = WalkingEngine(8);
  StepFrames(*walking, 50);  // leg 2 is in stance at 400
  walking->SelectApplyNow(5, 0);
  EXPECT_EQ(walking->Feet().ActiveNeutral(2)[2], -70.0);
  EXPECT_EQ(walking->Frame().FootIn(2)[0], 0.0);
  EXPECT_EQ(walking->Frame().FootIn(2)[1], 58.0);
  EXPECT_EQ(walking->Frame().FootIn(2)[2], -84.2f);
}

TEST(GaitEngine, GainsFollowEachLegsSwingOrStance) {
  auto engine = WalkingEngine(11);  // swing gains A, stance gains B
  bool seen[2] = {false, false};
  for (int frame = 0; frame < 90; ++frame) {
    engine->StepFrame(8);
    for (int leg = 0; leg < 4; ++leg) {
      const bool stance = !(engine->LegPhase(leg) < 3.141592);
      seen[stance] = true;
      int32_t p = 0, i = 0, d = 0;
      engine->GetJointGains(leg, 2, &p, &i, &d);
      EXPECT_EQ(p, 35);
      EXPECT_EQ(i, stance ? 5 : 4);
      EXPECT_EQ(d, stance ? 6 : 5);
    }
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

// The kick waits for leg 0 to lift off, braces leg 3, drives leg 0 for 1600 ms with the clock
// standing, then walks on in the same frame.
TEST(GaitEngine, KickRunsFromLiftOffBackToWalking) {
  auto engine = WalkingEngine(8);
  StepFrames(*engine, 60);
  EXPECT_EQ(engine->StartKickLeg0(0.5), 1);
  EXPECT_EQ(engine->Mode(), GaitMode::KickPending0);
  EXPECT_EQ(engine->SavedMode(), GaitMode::Walking);
  EXPECT_EQ(engine->StartKickLeg1(0.5), 0);

  Pose before = PoseOf(*engine);
  int frames = 0;
  while (engine->Mode() == GaitMode::KickPending0 && frames < 400) {
    before = PoseOf(*engine);
    engine->StepFrame(8);
    ++frames;
  }
  ASSERT_EQ(engine->Mode(), GaitMode::Kicking0);
  EXPECT_EQ(frames, 133);  // leg 0 lifts off again at 1536 (frame 192), seen one frame later
  EXPECT_EQ(engine->CycleTime(), 0);
  EXPECT_EQ(engine->Leg(3).Angle(2), before.angle[3][2] + kPush);
  EXPECT_EQ(engine->Leg(3).Angle(0), before.angle[3][0] - kPush);
  EXPECT_EQ(engine->Leg(3).Angle(1), before.angle[3][1]);
  EXPECT_EQ(engine->StartKickLeg0(0.5), 0);

  const Pose braced = PoseOf(*engine);
  EXPECT_EQ(engine->StepFrame(8), 0);
  for (int joint = 0; joint < 3; ++joint) EXPECT_EQ(engine->Leg(0).Angle(joint), kWindUp[joint]);
  for (int leg = 1; leg < 4; ++leg) {
    for (int joint = 0; joint < 3; ++joint)
      EXPECT_EQ(engine->Leg(leg).Angle(joint), braced.angle[leg][joint]);
  }
  StepFrames(*engine, 100);  // elapsed 808: the strike
  EXPECT_EQ(engine->Leg(0).Angle(1), -0.5);
  EXPECT_EQ(engine->GetJointAngle(0, 1), -0.5);  // beyond the joint's limit of -10 degrees
  EXPECT_EQ(engine->GetJointAngle(0, 0), 1.570796);
  EXPECT_EQ(StepUntilModeLeaves(*engine, GaitMode::Kicking0, 400), 99);
  EXPECT_EQ(engine->Mode(), GaitMode::Walking);
  EXPECT_EQ(engine->CycleTime(), 8);
}

// A kick from Halted walks on afterwards until all four feet are down, then halts.
TEST(GaitEngine, KickFromHaltedEndsInStopping) {
  GaitEngine engine;
  engine.SelectApplyNow(7, 0);
  EXPECT_EQ(engine.StartKickLeg1(0.2), 1);
  EXPECT_EQ(engine.SavedMode(), GaitMode::Stopping);
  const Pose before = PoseOf(engine);
  EXPECT_EQ(engine.StepFrame(8), 0);  // leg 1's phase is still 0: the kick starts at once
  EXPECT_EQ(engine.Mode(), GaitMode::Kicking1);
  EXPECT_EQ(engine.Leg(2).Angle(2),
            before.angle[2][2] > 0 ? before.angle[2][2] + kPush : before.angle[2][2] - kPush);
  EXPECT_EQ(engine.StartKickLeg0(0.2), 0);
  EXPECT_EQ(StepUntilModeLeaves(engine, GaitMode::Kicking1, 400), 200);
  EXPECT_EQ(engine.Mode(), GaitMode::Stopping);
  EXPECT_EQ(StepUntilModeLeaves(engine, GaitMode::Stopping, 400), 132);
  EXPECT_EQ(engine.Mode(), GaitMode::Halted);
  EXPECT_EQ(engine.CycleTime(), 1056);
}

TEST(GaitEngine, RefusesKickAnglesThatAreNotFiniteOrBeyondHalfATurn) {
  struct Case {
    double angle;
    int32_t accepted;
  };
  // clang-format off
  const Case kCases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0}, {3.2, 0}, {-3.2, 0}, {3.141592, 1}, {-3.141592, 1},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.angle);
    auto engine = WalkingEngine(8);
    EXPECT_EQ(engine->StartKickLeg1(c.angle), c.accepted);
    EXPECT_EQ(engine->Mode(), c.accepted ? GaitMode::KickPending1 : GaitMode::Walking);
  }
}

TEST(GaitEngine, CancelKickEndsAPendingOrRunningKick) {
  {  // no kick: nothing to cancel, whatever an earlier kick left behind
    auto engine = WalkingEngine(8);
    engine->CancelKick();
    EXPECT_EQ(engine->Mode(), GaitMode::Walking);
  }
  {  // pending
    auto engine = WalkingEngine(8);
    engine->StartKickLeg0(0.3);
    engine->CancelKick();
    EXPECT_EQ(engine->Mode(), GaitMode::Walking);
    for (int frame = 0; frame < 400; ++frame) {
      engine->StepFrame(8);
      ASSERT_EQ(engine->Mode(), GaitMode::Walking) << frame;
    }
  }
  {  // running: the gait takes the leg back, and the next kick starts from its wind-up
    GaitEngine engine;
    engine.SelectApplyNow(7, 0);
    engine.StartKickLeg0(0.3);
    StepFrames(engine, 11);
    ASSERT_EQ(engine.Mode(), GaitMode::Kicking0);
    ASSERT_EQ(engine.Kick(0).Elapsed(), 80);
    engine.CancelKick();
    EXPECT_EQ(engine.Mode(), GaitMode::Stopping);
    EXPECT_EQ(engine.Kick(0).Elapsed(), 0);
    EXPECT_EQ(engine.StepFrame(8), 8);
    EXPECT_NE(engine.Leg(0).Angle(0), kWindUp[0]);
    EXPECT_EQ(StepUntilModeLeaves(engine, GaitMode::Stopping, 400), 132);
    EXPECT_EQ(engine.StartKickLeg0(0.3), 1);
    StepUntilModeLeaves(engine, GaitMode::KickPending0, 400);
    ASSERT_EQ(engine.Mode(), GaitMode::Kicking0);
    engine.StepFrame(8);
    EXPECT_EQ(engine.Kick(0).Elapsed(), 8);
    EXPECT_EQ(engine.Leg(0).Angle(0), kWindUp[0]);
  }
}

// A set from outside is used as it is (its later gain changes apply at once) unless it is unusable,
// in which case nothing changes.
TEST(GaitEngine, UsesACustomSetOnlyWhenItIsUsable) {
  auto engine = WalkingEngine(8);
  LocomoParamStruct custom;
  custom.walkSpeed = 999;  // walk fields are the caller's business
  EXPECT_EQ(engine->UseParamSet(&custom), 1);
  EXPECT_EQ(engine->Current(), &custom);
  EXPECT_EQ(engine->CyclePending(), 1);
  EXPECT_EQ(engine->TransitionTime(), 2200);
  for (int32_t slot = 0; slot < kParamSlotCount; ++slot)
    EXPECT_EQ(engine->Slot(slot).walkSpeed, 60.0f) << slot;
  custom.swingGains[0] = 99;
  custom.stanceGains[0] = 98;
  int32_t p = 0, i = 0, d = 0;
  engine->GetJointGains(0, 0, &p, &i, &d);
  EXPECT_EQ(p, engine->LegPhase(0) < 3.141592 ? 99 : 98);

  LocomoParamStruct broken;
  broken.neutralPoint[1][1] = std::numeric_limits<float>::quiet_NaN();
  broken.cyclePeriod = 700;
  LocomoParamStruct badTiming;
  badTiming.swingTime[0] = 2200;
  for (LocomoParamStruct* set : {&broken, &badTiming, static_cast<LocomoParamStruct*>(nullptr)}) {
    EXPECT_EQ(engine->UseParamSet(set), 0);
    EXPECT_EQ(engine->UseParamSetNow(set), 0);
    EXPECT_EQ(engine->Current(), &custom);
    EXPECT_EQ(engine->Cycle().Period(), 2200);
  }
  EXPECT_EQ(engine->UseParamSetNow(&custom), 1);
  EXPECT_EQ(engine->Cycle().EffectivePeriod(), 2200);
}

// A transition time of zero or less is 1 ms for the blend countdown as for the foot paths, so a new
// walk command is reached in one frame instead of never.
TEST(GaitEngine, NonPositiveTransitionTimeReachesTheWalkCommandInOneFrame) {
  for (int32_t transition : {0, -20}) {
    SCOPED_TRACE(transition);
    GaitEngine engine;
    LocomoParamStruct custom;
    custom.transitionTime = transition;
    ASSERT_EQ(engine.UseParamSetNow(&custom), 1);
    EXPECT_EQ(engine.TransitionTime(), 1);
    EXPECT_EQ(engine.Feet().TransitionTime(), 1.0);
    engine.SetWalkVelocity(80, 0);
    engine.ApplyWalkCommand();
    engine.StartWalking();
    EXPECT_EQ(engine.BlendRemaining(), 1);
    engine.StepFrame(8);
    EXPECT_EQ(engine.BlendRemaining(), 0);
    for (int leg = 0; leg < 4; ++leg) EXPECT_EQ(engine.Feet().Step(leg, 2), 80.0) << leg;
  }
  GaitEngine engine;
  engine.SetTransitionTime(-1);
  EXPECT_EQ(engine.TransitionTime(), 1);
  EXPECT_EQ(engine.Feet().TransitionTime(), 1.0);
}

TEST(GaitEngine, HoldFramePutsEveryFootOnTheGround) {
  auto engine = WalkingEngine(8);
  StepFrames(*engine, 24);                        // leg 0 is in mid-swing at 192
  ASSERT_GT(engine->Frame().FootIn(0)[0], 24.0);  // lifted by about its 25 mm step height
  EXPECT_EQ(engine->HoldFrame(), 192);
  EXPECT_EQ(engine->LegsInStance(), 4);
  EXPECT_EQ(engine->Cycle().Time(), 192);
  for (int leg = 0; leg < 4; ++leg) EXPECT_EQ(engine->Frame().FootIn(leg)[0], 0.0) << leg;
}

TEST(GaitEngine, GravityReachesThePostureOnlyWhenEnabled) {
  GaitEngine engine;
  const double t = 0.2;
  engine.SetGravityVector(-std::cos(t), 0, std::sin(t));
  engine.StepFrame(0);
  EXPECT_EQ(engine.Posture().PitchTilt(), 0.0);
  engine.EnableGravityInput();
  engine.SetGravityVector(-std::cos(t), 0, std::sin(t));
  engine.StepFrame(0);
  EXPECT_DOUBLE_EQ(engine.Posture().PitchTilt(), t);
  engine.DisableGravityInput();
  engine.SetGravityVector(-std::cos(t), 0, std::sin(t));
  engine.StepFrame(0);
  EXPECT_EQ(engine.Posture().PitchTilt(), 0.0);
}

TEST(GaitEngine, TimeToMidSwingAndStoppingTheSteps) {
  auto engine = WalkingEngine(8);
  StepFrames(*engine, 50);  // 400 ms into the cycle
  EXPECT_EQ(engine->TimeToMidSwingLeg0(), 192 - 400 + 1536);
  EXPECT_EQ(engine->TimeToMidSwingLeg1(), 960 - 400);
  ASSERT_NE(engine->Feet().Step(2, 2), 0.0);
  engine->StopStepsNow();
  for (int leg = 0; leg < 4; ++leg) {
    EXPECT_EQ(engine->Feet().Step(leg, 1), 0.0);
    EXPECT_EQ(engine->Feet().Step(leg, 2), 0.0);
  }
}

}  // namespace
