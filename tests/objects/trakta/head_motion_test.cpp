/*
 * Exercises the head's motion state by itself, without the engine object. Head samples and image
 * results are recorded into histories, Start picks a motion by name and reads its block, and Fill
 * computes frames, hands them to a callback and reports through Busy when the motion is due to
 * complete. Elapsed time comes from the frame numbers of the head samples, so a test has to record
 * a sample before it starts a motion and go on recording while it plays. Tracking also joins an
 * image result to the head sample of the same frame.
 */
#include "objects/trakta/head_motion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/chromix/cdt_records.h"

namespace {

using Busy = HeadMotion::Busy;

CdtResults Colour(int32_t status, int32_t pixels, int32_t x, int32_t y, int32_t frame) {
  CdtResults r{};
  r.status = status;
  r.pixelCount = pixels;
  r.centerX = x;
  r.centerY = y;
  r.frameNumber = frame;
  return r;
}

// A customBlock carrying a head block addressed to TRAKTA.
struct Block {
  uint8_t bytes[32] = {};
  // The type word and the name with its closing zero mark the block as one for the head; the name
  // ends at byte 30, inside the 32 bytes.
  Block(int32_t mode, int32_t ms, int32_t j1, int32_t j2, int32_t j3) {
    const int32_t words[6] = {mode, ms, j1, j2, j3, 0x02000002};
    std::memcpy(bytes, words, sizeof words);
    std::memcpy(bytes + 24, "TRAKTA", 7);
  }
};

// Samples frames first..last with angles (j1, j2 + frame, 0).
void Sample(HeadMotion& m, int32_t first, int32_t last, int32_t j1 = 0, int32_t j2 = 0) {
  // With the j2 argument left at 0, j2 equals the frame number, so a test can read from
  // commanded.j2 which sample was matched.
  for (int32_t f = first; f <= last; ++f) m.RecordHead(HeadSample{j1, j2 + f, 0, f});
}

struct Played {
  std::vector<HeadAngles> frames;
  Busy busy = Busy::kRunning;
};

// Plays one-frame buffers until the motion ends (or max buffers), a head sample per buffer.
Played Play(HeadMotion& m, int max, int32_t j1 = 0, int32_t j2 = 0) {
  Played run;
  for (int i = 0; i < max && run.busy == Busy::kRunning; ++i) {
    m.Fill(1, &run.busy, [&](int32_t, const HeadAngles& a) { run.frames.push_back(a); });
    // The new sample lies one frame, 8 ms, after the newest, so elapsed time grows with the frames
    // played. Its angles are the caller's and not the played ones: the simulated head does not
    // follow.
    const int32_t next = m.headHistory[m.headIndex].frame + 1;
    m.RecordHead(HeadSample{j1, j2, 0, next});
  }
  return run;
}

// Offsets count from the image centre (88, 60): x 60 and y 80 give dx 28 and dy -20. Of the
// statuses tried, 5 is the one that is recorded. Too few pixels still make a record, but with zero
// offsets.
TEST(HeadMotionTest, ColourResultsRecordOffsetsOutsideTheDeadZone) {
  struct Case {
    int32_t status, pixels, x, y;
    bool recorded;
    int32_t dx, dy;
    // clang-format off
  } cases[] = {
      {5, 40, 100, 65, true, 0, 0},     // -12 and -5: both in the dead zone
      {5, 40, 60, 80, true, 28, -20},
      {5, 40, 72, 50, true, 16, 10},
      {5, 31, 10, 10, true, 0, 0},      // too few pixels
      {5, -1, 10, 10, true, 78, 50},    // taken as unsigned: many pixels
      {4, 400, 10, 10, false, 0, 0},
      {6, 400, 10, 10, false, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    HeadMotion m;
    m.RecordColour(Colour(c.status, c.pixels, c.x, c.y, 77));
    // The index moves on before the write, so the first record lands in slot 1; when a result is
    // not taken, that slot keeps its zeros.
    EXPECT_EQ(m.colourIndex, c.recorded ? 1 : 0);
    const TargetSample& s = m.colourHistory[1];
    EXPECT_EQ(s.dx, c.dx) << c.x << "," << c.y;
    EXPECT_EQ(s.dy, c.dy) << c.x << "," << c.y;
    if (c.recorded) {
      EXPECT_EQ(s.frame, 77);
      EXPECT_EQ(m.colourTarget.pixelCount, c.pixels);
    }
  }
}

// The centre is (44, 30) here, so 40 and 33 give 4 and -3, offsets that the colour path would set
// to zero.
TEST(HeadMotionTest, MotionResultsHaveNoDeadZone) {
  HeadMotion m;
  MDTData d{};
  d.centerX = 40;
  d.centerY = 33;
  d.pixelCount = 32;
  d.frameNumber = 9;
  m.RecordMotion(d);
  EXPECT_EQ(m.motionHistory[1].dx, 4);
  EXPECT_EQ(m.motionHistory[1].dy, -3);
  EXPECT_EQ(m.motionTarget.frame, 9);
}

// Match adds the offset to the angles the head had when the image was taken. A result newer than
// the last head sample cannot be placed yet, so frame 1020 gives way to 995. Samples that begin at
// 1001 cannot place frame 1000, so the offset is 0 and the commanded angles stay.
TEST(HeadMotionTest, MatchingUsesTheHeadAnglesOfTheImage) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> results;  // (frame, pixels), dx 30 and dy 20
    int32_t firstHead, lastHead;
    double offsetX, offsetY;
    int32_t j2;  // commanded j2 (the head sample's frame), or -1 when unchanged
    // clang-format off
  } cases[] = {
      {"older result", {{1000, 40}}, 990, 1010, 30 * 5156.6535353535355, 20 * 7563.091851851851, 1000},
      {"no head sample at or before it", {{1000, 40}}, 1001, 1128, 0, 0, -1},
      {"newer result, older one used", {{995, 40}, {1020, 40}}, 990, 1010, 30 * 5156.6535353535355,
       20 * 7563.091851851851, 995},
      {"same frame", {{1010, 40}}, 990, 1010, 30 * 5156.6535353535355, 20 * 7563.091851851851, 1010},
      {"32 pixels are too few", {{1000, 32}}, 990, 1010, 0, 0, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadMotion m;
    m.commanded = HeadAngles{-1, -1, -1};
    for (auto [frame, pixels] : c.results) {
      m.RecordColour(Colour(5, pixels, 88 - 30, 60 - 20, frame));
    }
    // j1 lies below the floor here, so a match has to raise it. j3 is 0 in the samples, yet
    // commanded.j3 stays at -1.
    Sample(m, c.firstHead, c.lastHead, -2000000);
    m.Match(m.ColourSource());
    EXPECT_DOUBLE_EQ(m.offsetX, c.offsetX);
    EXPECT_DOUBLE_EQ(m.offsetY, c.offsetY);
    if (c.j2 < 0) {
      EXPECT_EQ(m.commanded, (HeadAngles{-1, -1, -1}));
    } else {
      EXPECT_EQ(m.commanded, (HeadAngles{HeadMotion::kJ1Floor, c.j2, -1}));
    }
  }
}

TEST(HeadMotionTest, HeadBlockDurationsAndTargets) {
  struct Case {
    const char* name;
    int32_t mode, ms;
    int32_t duration, timed;
    HeadAngles target;
  } cases[] = {
      {"oMoving", 0, 10, 32, 1, {100, 200, 300}},
      {"oMoving", 0, -5, 32, 1, {100, 200, 300}},
      {"oMoving", 0, 0, 0, 0, {100, 200, 300}},
      {"oMoving", 0, 640, 640, 1, {100, 200, 300}},
      // Relative: added to the start angles, whose j1 was raised to the floor.
      {"oMoving", 0x10005, 640, 640, 1, {HeadMotion::kJ1Floor + 100, 5200, 300}},
  };
  for (const Case& c : cases) {
    HeadMotion m;
    m.RecordHead(HeadSample{-1200000, 5000, 0, 1});
    uint8_t echo[32] = {};
    Block block(c.mode, c.ms, 100, 200, 300);
    ASSERT_TRUE(m.Start(c.name, block.bytes, echo));
    EXPECT_EQ(m.duration, c.duration) << c.ms;
    EXPECT_EQ(m.timed, c.timed) << c.ms;
    EXPECT_EQ(m.target, c.target) << c.mode;
    EXPECT_EQ(m.startAngles.j1, HeadMotion::kJ1Floor);
    // The 20 bytes are the five words from mode to j3, compared as sent: the echo keeps 10 or -5
    // where the duration became 32.
    EXPECT_EQ(std::memcmp(echo, block.bytes, 20), 0);
  }
}

TEST(HeadMotionTest, AMotionWithoutBlockRepeatsTheLastDuration) {
  HeadMotion m;
  uint8_t echo[32] = {};
  Block timed(0, 800, 1, 2, 3);
  ASSERT_TRUE(m.Start("oMoving", timed.bytes, echo));
  uint8_t foreign[32] = {};  // no type word: not a head block
  ASSERT_TRUE(m.Start("StayToHome", foreign, echo));
  EXPECT_EQ(m.duration, 800);
  EXPECT_EQ(m.timed, 1);
  EXPECT_EQ(m.target, (HeadAngles{1, 2, 3}));
  EXPECT_FALSE(m.Start("oDancing", foreign, echo));
  // Preset to the opposite of the expected value, so that the false has to come from the call.
  bool block = true;
  EXPECT_EQ(HeadMotion::MotionIndex("StationToStay", &block), 2);
  EXPECT_FALSE(block);
  EXPECT_EQ(HeadMotion::MotionIndex("oMTracking", &block), 10);
  EXPECT_TRUE(block);
}

// The weight is elapsed time / 500: at 248 ms it is 0.496, so j1 is -575958 × 0.496 = -285675 and
// j2 is 100000 × 0.504 = 50400, both truncated.
TEST(HeadMotionTest, StayToSitSettlesOverFiveHundredMilliseconds) {
  HeadMotion m;
  Sample(m, 100, 100);
  // Sample left j2 at the frame number, 100; the replacement starts it at 100000 so that its way
  // to 0 can be followed.
  m.headHistory[m.headIndex] = HeadSample{0, 100000, 0, 100};
  uint8_t echo[32] = {};
  ASSERT_TRUE(m.Start("StayToSit", echo, echo));
  const Played run = Play(m, 100);
  ASSERT_EQ(run.frames.size(), 64u);  // elapsed 504 ms > 500 in the 64th frame
  EXPECT_EQ(run.frames[0], (HeadAngles{0, 100000, 0}));
  EXPECT_EQ(run.frames[31], (HeadAngles{-285675, 50400, 0}));  // w = 248 / 500
  EXPECT_EQ(run.frames[62], (HeadAngles{-571350, 800, 0}));    // w = 496 / 500
  EXPECT_EQ(run.frames[63], (HeadAngles{-575958, 0, 0}));
  EXPECT_EQ(run.busy, Busy::kCompleteDue);
}

// A frame advances the blend by 8 / 40 = 0.2, so j1 rises by 16000. The sixth frame, at 40 ms,
// reaches the goal without exceeding the duration; the seventh, at 48 ms, repeats the goal and
// ends the motion, while movedMs stays at 40.
TEST(HeadMotionTest, TimedMovingInterpolatesByFramesWrittenAndEndsBySensorTime) {
  HeadMotion m;
  m.RecordHead(HeadSample{0, 0, 0, 10});
  uint8_t echo[32] = {};
  Block block(0, 40, 80000, -40000, 1000);
  ASSERT_TRUE(m.Start("oMoving", block.bytes, echo));
  const Played run = Play(m, 20);
  // clang-format off
  const std::vector<HeadAngles> expected = {
      {0, 0, 0}, {16000, -8000, 200}, {32000, -16000, 400}, {48000, -24000, 600},
      {64000, -32000, 800}, {80000, -40000, 1000}, {80000, -40000, 1000}};
  // clang-format on
  EXPECT_EQ(run.frames, expected);
  EXPECT_EQ(m.movedMs, 40);
}

TEST(HeadMotionTest, StopEndsATimedMotionAtItsGoal) {
  HeadMotion m;
  Sample(m, 10, 10, 0, 0);
  m.headHistory[m.headIndex] = HeadSample{300000, 0, 0, 10};
  uint8_t echo[32] = {};
  Block block(0, 5000, 0, 0, 0);
  ASSERT_TRUE(m.Start("StayToHome", block.bytes, echo));
  Played first = Play(m, 1);
  EXPECT_EQ(first.frames[0], (HeadAngles{300000, 0, 0}));
  // One frame of the 5000 ms move has played, with weight 0, so the goal in the next frame can
  // come from the stop alone.
  m.Stop(Busy::kRunning);
  Busy busy = Busy::kRunning;
  std::vector<HeadAngles> frames;
  m.Fill(1, &busy, [&](int32_t, const HeadAngles& a) { frames.push_back(a); });
  EXPECT_EQ(frames, (std::vector<HeadAngles>{{0, 0, 0}}));
  EXPECT_EQ(busy, Busy::kCompleteDue);
}

// With duration 0 there is no blend: the motions home write zeros, NToStay and StayToCT hold the
// measured angles, and oMoving writes the block's targets.
TEST(HeadMotionTest, UntimedMotionsWriteOneFrame) {
  struct Case {
    const char* name;
    HeadAngles frame;
    // clang-format off
  } cases[] = {{"NToHome", {0, 0, 0}},        {"NToStay", {-5000, 7000, 9000}},
               {"StayToCT", {-5000, 7000, 9000}}, {"StayToHome", {0, 0, 0}},
               {"oMoving", {1, 2, 3}}};
  // clang-format on
  for (const Case& c : cases) {
    HeadMotion m;
    m.RecordHead(HeadSample{-5000, 7000, 9000, 3});
    uint8_t echo[32] = {};
    Block block(0, 0, 1, 2, 3);
    ASSERT_TRUE(m.Start(c.name, block.bytes, echo));
    const Played run = Play(m, 5);
    EXPECT_EQ(run.frames, std::vector<HeadAngles>{c.frame}) << c.name;
    EXPECT_EQ(run.busy, Busy::kCompleteDue);
  }
}

// Play adds one sample per frame, which puts the 34th frame 33 × 8 = 264 ms after the first. The
// cap of 100 keeps the test finite.
TEST(HeadMotionTest, UntimedColourTrackingWithoutATargetEndsOnThe34thFrame) {
  HeadMotion m;
  Sample(m, 1, 1, 5000, 6000);
  uint8_t echo[32] = {};
  Block block(0, 0, 0, 0, 0);
  ASSERT_TRUE(m.Start("oCTracking", block.bytes, echo));
  const Played run = Play(m, 100);
  EXPECT_EQ(run.frames.size(), 34u);
  EXPECT_EQ(run.busy, Busy::kCompleteDue);
}

TEST(HeadMotionTest, TrackingStepsTheHeadTowardTheBlob) {
  HeadMotion m;
  Sample(m, 1, 20, 100000, 0);
  m.RecordColour(Colour(5, 400, 88 - 20, 60 + 10, 15));  // dx 20, dy -10
  uint8_t echo[32] = {};
  Block block(0, 0, 0, 0, 0);
  ASSERT_TRUE(m.Start("oCTracking", block.bytes, echo));
  Busy busy = Busy::kRunning;
  std::vector<HeadAngles> frames;
  m.Fill(1, &busy, [&](int32_t, const HeadAngles& a) { frames.push_back(a); });
  // The head sample of frame 15 (j1 100000, j2 15) plus the whole offset in one frame:
  // -10 x 7563.09 and 20 x 5156.65, truncated.
  EXPECT_EQ(frames, (std::vector<HeadAngles>{{24369, 103148, 0}}));
  // Duration 0 does not end tracking after one frame, as it does the untimed moves.
  EXPECT_EQ(busy, Busy::kRunning);
  EXPECT_EQ(m.duration, 0);
}

}  // namespace
