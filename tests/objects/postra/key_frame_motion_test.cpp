#include "objects/postra/key_frame_motion.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "objects/postra/motion_table.h"

namespace postra {
namespace {

using Frame = std::array<JointCommand, kNumJoints>;

std::vector<int32_t> AnglesOf(const Frame& f) {
  std::vector<int32_t> a;
  for (const JointCommand& c : f) a.push_back(c.angle);
  return a;
}
std::vector<int32_t> AnglesOf(const KeyFrame& k) { return {k.angle, k.angle + kNumJoints}; }
std::vector<int> GainsOf(const Frame& f, int which) {
  std::vector<int> g;
  for (const JointCommand& c : f) g.push_back(which == 0 ? c.p : which == 1 ? c.i : c.d);
  return g;
}
std::vector<int> TableGains(const KeyFrameTables& t, int which, bool limpLegs) {
  std::vector<int> g;
  const uint8_t* src = which == 0 ? t.gainP : which == 1 ? t.gainI : t.gainD;
  for (int j = 0; j < kNumJoints; ++j) g.push_back(limpLegs && j >= 6 ? 0 : src[j]);
  return g;
}

KeyFrame MeasuredPose() {
  KeyFrame m{};
  m.angle[0] = 0;
  m.angle[6] = 300000;
  m.angle[12] = 100000;
  m.angle[9] = -50000;
  m.angle[10] = -50000;
  m.duration = 1000;  // frame number of the sensor frame
  return m;
}

// Plays one frame per buffer (the engines' one-frame vectors) until the motion says it is done.
struct Player {
  std::vector<Frame> frames;
  KeyFrameMotion motion;
  explicit Player(const KeyFrameTables& t) : motion(t) {}
  void Play(int32_t index, int startClass, const std::function<int(int)>& classAtFrame,
            int limit = 5000) {
    const KeyFrame measured = MeasuredPose();
    motion.BeginMotion(index, measured, startClass);
    for (int n = 1; n <= limit; ++n) {
      Frame f{};
      const bool last = motion.NextFrame(measured, classAtFrame(n), true, f.data());
      frames.push_back(f);
      if (last) return;
    }
  }
};

TEST(KeyFrameMotion, InterpolationTruncatesTowardZero) {
  struct Case {
    int32_t start, target;
    double w;
    int32_t angle;
  };
  // clang-format off
  const Case cases[] = {
      {0, 436332, 8.0 / 3600, 969},
      {100000, -1919861, 8.0 / 3600, 95511},
      {-50000, 1570796, 8.0 / 3600, -46398},
      {0, -7, 0.5, -3},
      {523598, 523598, 16.0 / 3600, 523597},  // the sum falls just under the angle and is cut
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Interpolate(c.start, c.target, c.w), c.angle);
  }
}

TEST(KeyFrameMotion, NToSitFrameByFrame) {
  const KeyFrameTables t;
  Player run(t);
  run.Play(kNToSit, 0, [](int) { return 0; });
  ASSERT_EQ(run.frames.size(), 902u);

  const Frame& first = run.frames[0];
  EXPECT_EQ(first[0].angle, 969);
  EXPECT_EQ(first[12].angle, 95511);
  EXPECT_EQ(first[9].angle, Interpolate(-50000, 785398, 8.0 / 3600));
  EXPECT_EQ(first[10].angle, -46398);
  EXPECT_EQ(first[6].angle, Interpolate(300000, 785398, 8.0 / 3600));
  for (int which = 0; which < 3; ++which) EXPECT_EQ(GainsOf(first, which), std::vector<int>(18, 0));

  // The gains rise with the weight: the knees' P gain is the first to reach 1 (frame 13).
  EXPECT_EQ(GainsOf(run.frames[11], 0), std::vector<int>(18, 0));
  EXPECT_EQ(GainsOf(run.frames[12], 0),
            (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(GainsOf(run.frames[12], 2), std::vector<int>(18, 0));

  // Frame 450 ends phase 0 on the intermediate pose with full gains; 451 begins phase 1 there.
  for (int n : {449, 450}) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(AnglesOf(run.frames[n]), AnglesOf(t.poseTable[8]));
    for (int which = 0; which < 3; ++which)
      EXPECT_EQ(GainsOf(run.frames[n], which), TableGains(t, which, false));
  }
  EXPECT_EQ(run.frames[451][12].angle, Interpolate(-1919861, -1570796, 8.0 / 3600));
  EXPECT_EQ(AnglesOf(run.frames[900]), AnglesOf(t.poseTable[1]));
  EXPECT_EQ(AnglesOf(run.frames[901]), AnglesOf(t.poseTable[1]));
  EXPECT_EQ(run.motion.elapsed, 3600);
  EXPECT_EQ(run.motion.phase, 1);
}

TEST(KeyFrameMotion, SingleTargetMotions) {
  const KeyFrameTables t;
  struct Case {
    int32_t motion;
    size_t frames;
    int target;
    bool limpLegs;
    int32_t firstHeadJ4;
  };
  const Case cases[] = {
      {kNToFD, 188, 0, false, Interpolate(0, -52359, 8.0 / 1500)},
      {kNToPStation, 451, 3, true, Interpolate(0, -52359, 8.0 / 3600)},
      {kPSToStation, 1, 3, true, -52359},
      {kNToStand, 902, 0, false, Interpolate(0, 0, 8.0 / 3600)},
      {kNToSleep, 902, 2, false, Interpolate(0, 0, 8.0 / 3600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motion);
    Player run(t);
    run.Play(c.motion, 0, [](int) { return 0; });
    ASSERT_EQ(run.frames.size(), c.frames);
    EXPECT_EQ(run.frames[0][3].angle, c.firstHeadJ4);
    EXPECT_EQ(AnglesOf(run.frames.back()), AnglesOf(t.poseTable[c.target]));
    if (c.motion != kNToStand && c.motion != kNToSleep) {
      for (int which = 0; which < 3; ++which)
        EXPECT_EQ(GainsOf(run.frames.back(), which), TableGains(t, which, c.limpLegs));
    }
  }
}

TEST(KeyFrameMotion, NToFDFirstFrame) {
  const KeyFrameTables t;
  Player run(t);
  run.Play(kNToFD, 0, [](int) { return 0; });
  EXPECT_EQ(run.frames[0][6].angle, 297469);
  EXPECT_EQ(run.frames[0][14].angle, 2327);
  EXPECT_EQ(run.frames[186][6].angle, Interpolate(300000, -174532, 1496.0 / 1500));
}

TEST(KeyFrameMotion, StationHoldEndsWhenTheBufferIsFull) {
  const KeyFrameTables t;
  KeyFrameMotion m(t);
  m.BeginMotion(kPSToStation, MeasuredPose(), 0);
  Frame f{};
  EXPECT_FALSE(m.NextFrame(MeasuredPose(), 0, false, f.data()));
  EXPECT_TRUE(m.NextFrame(MeasuredPose(), 0, true, f.data()));
}

TEST(KeyFrameMotion, GetUpWhileUprightPlaysTheStandingGroupOnce) {
  const KeyFrameTables t;
  Player run(t);
  run.Play(kReactiveGU, 0, [](int) { return 0; });
  ASSERT_EQ(run.frames.size(), 300u);
  EXPECT_EQ(AnglesOf(run.frames[0]), AnglesOf(MeasuredPose()));
  // Each key frame starts where the previous one was reached.
  EXPECT_EQ(AnglesOf(run.frames[75]), AnglesOf(t.getUpGroups[4][0]));
  EXPECT_EQ(AnglesOf(run.frames[225]), AnglesOf(t.getUpGroups[4][2]));
  // Time advances after the frame, so the last frame is 592/600 of the way to standing.
  EXPECT_EQ(run.frames[299][8].angle, Interpolate(785398, 523598, 592.0 / 600));
  EXPECT_EQ(run.frames[299][14].angle, Interpolate(785398, 436332, 592.0 / 600));
  for (int which = 0; which < 3; ++which)
    EXPECT_EQ(GainsOf(run.frames[0], which), TableGains(t, which, false));
  EXPECT_EQ(run.motion.elapsed, 600);
  EXPECT_TRUE(uprightSequence);
}

TEST(KeyFrameMotion, GetUpFromTheSideRepeatsUntilUpright) {
  const KeyFrameTables t;
  Player run(t);
  // Class 3 for the whole first sequence (450 frames) and the first frame of the next one.
  run.Play(kReactiveGU, 3, [](int n) { return n <= 451 ? 3 : 0; });
  EXPECT_EQ(run.frames[1][0].angle, Interpolate(0, 0, 8.0 / 600));
  EXPECT_EQ(run.frames[1][6].angle, Interpolate(300000, -174532, 8.0 / 600));
  EXPECT_EQ(AnglesOf(run.frames[150]), AnglesOf(t.getUpGroups[2][1]));  // key frame 2 starts
  // Frame 451 starts a new sequence from the measured pose.
  EXPECT_EQ(AnglesOf(run.frames[450]), AnglesOf(MeasuredPose()));
  // Frame 452 sees the upright class: the same time, toward the first standing key frame.
  EXPECT_EQ(run.frames[451][6].angle, Interpolate(300000, -872664, 8.0 / 600));
  // From there the standing group is played whole: 299 more frames.
  EXPECT_EQ(run.frames.size(), 451u + 299u);
  EXPECT_EQ(run.frames.back()[8].angle, Interpolate(785398, 523598, 592.0 / 600));
}

TEST(KeyFrameMotion, RetargetMidKeyFrameNeverOvershoots) {
  const KeyFrameTables t;
  Player run(t);
  // Group 2 key frame 2 lasts 1200 ms and starts at frame 151; at frame 276 (1000 ms into it) the
  // body is upright and the 600-ms first standing key frame becomes the target.
  run.Play(kReactiveGU, 3, [](int n) { return n < 276 ? 3 : 0; });
  // The weight is clamped: the frame commands the new target exactly, and the key frame ends.
  EXPECT_EQ(AnglesOf(run.frames[275]), AnglesOf(t.getUpGroups[4][0]));
  EXPECT_EQ(AnglesOf(run.frames[276]), AnglesOf(t.getUpGroups[4][0]));
  EXPECT_EQ(run.frames[277][6].angle, Interpolate(-872664, -698131, 8.0 / 600));
  // Three more standing key frames of 75 frames each, then the motion is complete.
  EXPECT_EQ(run.frames.size(), 501u);
}

}  // namespace
}  // namespace postra
