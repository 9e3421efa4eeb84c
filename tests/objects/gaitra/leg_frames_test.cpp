/*
 * Runs LegFrameMaker one frame at a time through its motion states and checks the angles, gains
 * and frame counts that come out. The motion state lives in Fields, which the maker changes
 * through references, so the loops run until busy leaves kRunning; the written joints land in a
 * Recorder. Where the expected pose comes from the gait, a twin engine prepared in the same way is
 * stepped alongside, and both must get the same calls in the same order.
 */
#include "objects/gaitra/leg_frames.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "objects/gaitra/gait/gait_engine.h"
#include "tests/objects/gaitra/walk_setup.h"

namespace {

using gaitra::LegFrameMaker;
using gaitra::MotionFields;
using gaitratest::PrepareWalk;
using motion_engine::Abort;
using motion_engine::Busy;

// The angle is the engine's angle times 1000000, so -174532 is about -0.1745 radians, or -10
// degrees. The defaulted comparison covers the gains too, so comparing two poses also checks the
// gains of all twelve joints.
struct JointWrite {
  int32_t angle;
  uint8_t p, i, d;
  bool operator==(const JointWrite&) const = default;
};

// Records the newest frame written to each joint.
class Recorder : public gaitra::JointFrameWriter {
 public:
  void Write(int32_t joint, int32_t frame, int32_t angle, uint8_t p, uint8_t i,
             uint8_t d) override {
    joints[joint] = {angle, p, i, d};
    frames = frame + 1;
    // Counts joints and not frames: a full frame adds 12. An unchanged count therefore proves that
    // a call wrote no joint at all.
    ++writes;
  }
  std::array<JointWrite, 12> joints{};
  int32_t frames = 0;
  int writes = 0;
};

// Starts as a running motion without an abort. Ref hands out references to these members, so the
// object must outlive the call, and each change made by the maker shows here afterwards.
struct Fields {
  Busy busy = Busy::kRunning;
  Abort abort = Abort::kNone;
  int32_t stepTarget = 0;
  float cycleTime = 0.0f;
  MotionFields Ref() { return {busy, abort, stepTarget, cycleTime}; }
};

// Gives the frame that the maker should write for the engine's present pose, with joint j of a leg
// at index leg * 3 + j. The cast cuts off the fraction, so 0.5235987 becomes 523598; rounding
// instead could differ by one from the maker's output.
std::array<JointWrite, 12> GaitPose(const GaitEngine& e) {
  std::array<JointWrite, 12> out{};
  for (int leg = 0; leg < 4; ++leg) {
    for (int j = 0; j < 3; ++j) {
      int32_t p, i, d;
      e.GetJointGains(leg, j, &p, &i, &d);
      out[leg * 3 + j] = {static_cast<int32_t>(e.GetJointAngle(leg, j) * 1000000.0),
                          static_cast<uint8_t>(p), static_cast<uint8_t>(i),
                          static_cast<uint8_t>(d)};
    }
  }
  return out;
}

// The stand-up uses stepTarget as its clock and adds 8 per frame, so 626 frames end at 5008. The
// gains change after 374 frames, at 2992, and again after 499, at 3992, which leaves 127 frames
// for the last gains.
TEST(LegFramesTest, StandUpRampsItsGainsOver626Frames) {
  GaitEngine engine;
  LegFrameMaker maker(&engine);
  Fields f;
  Recorder out;
  struct Run {
    uint8_t p, i, d;
    int frames;
  };
  std::vector<Run> runs;
  int frames = 0;
  while (f.busy == Busy::kRunning) {
    ASSERT_EQ(maker.Make(gaitra::kStateStandUp, f.Ref(), out, 1), 1);
    ++frames;
    const JointWrite& w = out.joints[0];
    // A new run starts as soon as one gain of joint 0 changes; otherwise the frame is added to the
    // current run.
    if (runs.empty() || runs.back().p != w.p || runs.back().i != w.i || runs.back().d != w.d) {
      runs.push_back({w.p, w.i, w.d, 0});
    }
    runs.back().frames += 1;
    for (int leg = 0; leg < 4; ++leg) {
      EXPECT_EQ(out.joints[leg * 3 + 0].angle, -174532);
      EXPECT_EQ(out.joints[leg * 3 + 1].angle, 0);
      EXPECT_EQ(out.joints[leg * 3 + 2].angle, 523598);
    }
  }
  EXPECT_EQ(frames, 626);
  EXPECT_EQ(f.stepTarget, 5008);
  EXPECT_EQ(f.busy, Busy::kCompleteDue);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ((std::array<int, 4>{runs[0].p, runs[0].i, runs[0].d, runs[0].frames}),
            (std::array<int, 4>{0, 128, 0, 374}));
  EXPECT_EQ((std::array<int, 4>{runs[1].p, runs[1].i, runs[1].d, runs[1].frames}),
            (std::array<int, 4>{1, 0, 0, 125}));
  EXPECT_EQ((std::array<int, 4>{runs[2].p, runs[2].i, runs[2].d, runs[2].frames}),
            (std::array<int, 4>{35, 4, 5, 127}));
  // An ended motion writes nothing more.
  EXPECT_EQ(maker.Make(gaitra::kStateStandUp, f.Ref(), out, 1), 0);
}

TEST(LegFramesTest, AbortDoesNotShortenARunningStandUp) {
  GaitEngine engine;
  LegFrameMaker maker(&engine);
  Fields f;
  Recorder out;
  int frames = 0;
  maker.Make(gaitra::kStateStandUp, f.Ref(), out, 1);
  ++frames;
  // The request comes after the first frame, so a stand-up that obeyed it would end far below 626
  // frames.
  f.abort = Abort::kRequested;
  while (f.busy == Busy::kRunning) {
    maker.Make(gaitra::kStateStandUp, f.Ref(), out, 1);
    ++frames;
  }
  EXPECT_EQ(frames, 626);
  EXPECT_EQ(f.abort, Abort::kRequested);  // cleared by the Complete result
}

TEST(LegFramesTest, StartWalkBlendsFromStandingToTheFirstGaitPoseIn125Frames) {
  GaitEngine engine, twin;
  PrepareWalk(engine);
  PrepareWalk(twin);
  // A step of zero time gives the twin the first gait pose without moving its gait on, and this is
  // the pose that the blend leads to.
  twin.StepFrame(0);
  const auto target = GaitPose(twin);
  LegFrameMaker maker(&engine);
  Fields f;
  Recorder out;
  ASSERT_EQ(maker.Make(gaitra::kStateStartWalk, f.Ref(), out, 1), 1);
  // k = 1000: exactly the standing pose, in the gait's gains.
  for (int leg = 0; leg < 4; ++leg) {
    EXPECT_EQ(out.joints[leg * 3 + 0].angle, -174532);
    EXPECT_EQ(out.joints[leg * 3 + 1].angle, 0);
    EXPECT_EQ(out.joints[leg * 3 + 2].angle, 523598);
    EXPECT_EQ(out.joints[leg * 3].p, target[leg * 3].p);
  }
  // The blend weight k counts the share of the standing pose in thousandths and falls by 8 per
  // frame. It runs 1000, 992 and so on down to 8, which makes 125 frames, and then returns to 1000
  // for the next start.
  EXPECT_EQ(maker.StartBlend(), 992);
  int frames = 1;
  while (f.busy == Busy::kRunning) {
    maker.Make(gaitra::kStateStartWalk, f.Ref(), out, 1);
    ++frames;
  }
  EXPECT_EQ(frames, 125);
  EXPECT_EQ(maker.StartBlend(), 1000);
  // The last frame (k = 8) lies 8/1000 of the way from the gait pose toward standing.
  for (int leg = 0; leg < 4; ++leg) {
    for (int j = 0; j < 3; ++j) {
      // The two weights, 992000 and 8000, add up to the 1000000 that scales an angle. The result
      // is truncated, so even a small rounding difference can change the integer by one.
      const double expected =
          twin.GetJointAngle(leg, j) * (1000000.0 - 8000.0) + gaitra::kStandingPose[j] * 1000.0 * 8;
      EXPECT_EQ(out.joints[leg * 3 + j].angle, static_cast<int32_t>(expected));
    }
  }
}

// The blend weight is kept in the maker and not in Fields, so a new motion with fresh Fields goes
// on from where the aborted one stopped. Ten frames take k from 1000 to 920, and 920 / 8 leaves
// the 115 frames counted at the end.
TEST(LegFramesTest, AnAbortedStartWalkKeepsItsBlendForTheNextOne) {
  GaitEngine engine;
  PrepareWalk(engine);
  LegFrameMaker maker(&engine);
  Fields f;
  Recorder out;
  for (int k = 0; k < 10; ++k) maker.Make(gaitra::kStateStartWalk, f.Ref(), out, 1);
  ASSERT_EQ(maker.StartBlend(), 920);
  const int writes = out.writes;
  f.abort = Abort::kRequested;
  EXPECT_EQ(maker.Make(gaitra::kStateStartWalk, f.Ref(), out, 1), 1);  // counted, no angles
  EXPECT_EQ(out.writes, writes);
  EXPECT_EQ(f.abort, Abort::kIncompleteDue);
  EXPECT_EQ(maker.StartBlend(), 920);
  // The next start walk continues from k = 920 and needs 115 frames.
  Fields g;
  int frames = 0;
  while (g.busy == Busy::kRunning) {
    maker.Make(gaitra::kStateStartWalk, g.Ref(), out, 1);
    ++frames;
  }
  EXPECT_EQ(frames, 115);
}

TEST(LegFramesTest, WalkEndsAtTheStanceEntryTarget) {
  GaitEngine engine, twin;
  PrepareWalk(engine);
  PrepareWalk(twin);
  // The walk compares the engine's stance entry count with stepTarget, so entries left from
  // earlier stepping would end it too soon.
  engine.ResetStanceEntries();
  twin.ResetStanceEntries();
  LegFrameMaker maker(&engine);
  Fields f;
  f.stepTarget = 1;
  Recorder out;
  int frames = 0;
  while (f.busy == Busy::kRunning) {
    EXPECT_EQ(engine.StanceEntries(), 0);  // the walk ends with the first stance entry
    ASSERT_EQ(maker.Make(gaitra::kStateWalk, f.Ref(), out, 1), 1);
    ++frames;
    // The twin repeats what the maker does for one walk frame: apply the walk command, then step
    // by 8. The other order would let a command take effect one frame late and the poses could
    // drift apart.
    twin.ApplyWalkCommand();
    EXPECT_EQ(f.cycleTime, static_cast<float>(twin.StepFrame(8)));
    EXPECT_EQ(out.joints, GaitPose(twin)) << "frame " << frames;
    ASSERT_LT(frames, 10000);
  }
  // The count may pass the target when more than one leg lands in the same frame, so only the
  // lower bound is checked.
  EXPECT_GE(engine.StanceEntries(), 1);
  EXPECT_GT(frames, 1);
}

TEST(LegFramesTest, AbortedWalkWritesOneHoldFrameAndCancelsTheKick) {
  GaitEngine engine;
  PrepareWalk(engine);
  LegFrameMaker maker(&engine);
  Fields f;
  f.stepTarget = 4;
  Recorder out;
  for (int k = 0; k < 20; ++k) maker.Make(gaitra::kStateKick, f.Ref(), out, 1);
  // The kick is still pending when the abort arrives. If it were not cancelled, it could start in
  // a later walk on the same engine.
  ASSERT_EQ(engine.StartKickLeg0(0.5), 1);
  f.abort = Abort::kRequested;
  EXPECT_EQ(maker.Make(gaitra::kStateKick, f.Ref(), out, 1), 1);
  EXPECT_EQ(f.abort, Abort::kIncompleteDue);
  // Busy stays kRunning after the hold frame, and only the abort value shows that the motion is
  // over. The last call returns 0 for that reason, so a loop that watches busy alone would not end
  // here.
  EXPECT_EQ(f.busy, Busy::kRunning);
  EXPECT_NE(engine.Mode(), GaitMode::KickPending0);
  EXPECT_EQ(engine.LegsInStance(), 4);
  EXPECT_EQ(out.joints, GaitPose(engine));
  EXPECT_EQ(maker.Make(gaitra::kStateKick, f.Ref(), out, 1), 0);
}

TEST(LegFramesTest, StopWalkStepsInPlaceThenBlendsToStanding) {
  GaitEngine engine;
  PrepareWalk(engine);
  engine.SelectApplyNow(7, 0);
  engine.SetWalkVelocity(0.0, 0.0);
  engine.ApplyWalkCommand();
  engine.ResetStanceEntries();
  LegFrameMaker maker(&engine);
  Fields f;
  f.stepTarget = 4;
  Recorder out;
  int stepping = 0, blending = 0;
  while (f.busy == Busy::kRunning) {
    // Read before Make, because Make moves the count on: the frame that brings the fourth stance
    // entry still counts as stepping, and blending starts with the next one.
    const bool walking = engine.StanceEntries() < 4;
    maker.Make(gaitra::kStateStopWalk, f.Ref(), out, 1);
    (walking ? stepping : blending) += 1;
    ASSERT_LT(stepping, 10000);
  }
  EXPECT_GT(stepping, 0);
  EXPECT_EQ(blending, 125);
  EXPECT_EQ(engine.StanceEntries(), 4);
  EXPECT_EQ(maker.StopBlend(), 1000);
  // The last blend frame (k = 8) is 8/1000 of the hold pose and the rest standing.
  for (int leg = 0; leg < 4; ++leg) {
    for (int j = 0; j < 3; ++j) {
      // The weights are the reverse of the start walk: k now belongs to the hold pose and falls
      // from 1000 to 8. The engine must not be stepped during the blend, or its angles would no
      // longer be the hold pose used here.
      const double expected = engine.GetJointAngle(leg, j) * 1000.0 * 8 +
                              gaitra::kStandingPose[j] * (1000000.0 - 8000.0);
      EXPECT_EQ(out.joints[leg * 3 + j].angle, static_cast<int32_t>(expected));
    }
  }
}

TEST(LegFramesTest, HoldWalkEndsWithAllFeetDown) {
  GaitEngine engine;
  PrepareWalk(engine);
  engine.ResetStanceEntries();
  LegFrameMaker maker(&engine);
  Fields f;
  f.stepTarget = 2;
  Recorder out;
  while (f.busy == Busy::kRunning) maker.Make(gaitra::kStateHoldWalk, f.Ref(), out, 1);
  // Two stance entries alone do not put all four feet down, so this shows that the motion closes
  // with a hold pose, which is also the last frame written.
  EXPECT_EQ(engine.LegsInStance(), 4);
  EXPECT_EQ(out.joints, GaitPose(engine));
}

// A state without a maker leaves the abort request as it is, so the caller has to end such a
// motion itself and can ask HasFrameMaker first.
TEST(LegFramesTest, StatesWithoutMakerWriteNothing) {
  GaitEngine engine;
  LegFrameMaker maker(&engine);
  Fields f;
  f.abort = Abort::kRequested;
  Recorder out;
  for (int32_t state : {0, 2, 4, 8, 12}) {
    EXPECT_FALSE(gaitra::HasFrameMaker(state));
    EXPECT_EQ(maker.Make(state, f.Ref(), out, 1), 0);
  }
  EXPECT_EQ(out.writes, 0);
  EXPECT_EQ(f.abort, Abort::kRequested);
  // Asking for zero frames gives 0 even in a state that has a maker and with an abort still
  // requested.
  EXPECT_EQ(maker.Make(gaitra::kStateWalk, f.Ref(), out, 0), 0);
}

}  // namespace
