/*
 * Checks how the tail's joint angles are worked out, with no engine or kernel around them. A
 * command block is parsed into a period and two targets, Start takes the measured angles and frame
 * as the motion's origin, and NextTailFrame turns the current measured frame into one frame's
 * angles, with flags for writing it and for ending. Time is the distance from the start frame
 * times 8 ms, so the tests move it by assigning measuredFrame. A stop is played by setting the
 * period to 0.
 */
#include "objects/swayka/tail_swing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using swayka::NextTailFrame;
using swayka::TailMotion;

struct Block {
  uint8_t bytes[kCustomBlockSize] = {};
};

// Word 0 holds 77 so that the tests can see it arrive in the echo. Word 2 is the second joint's
// target and word 3 the first's.
Block TailBlock(int32_t period, int32_t word2, int32_t word3) {
  Block b;
  const int32_t words[6] = {77, period, word2, word3, 0, CustomBlockType};
  std::memcpy(b.bytes, words, sizeof words);
  std::memcpy(b.bytes + 24, "SWAYKA", 7);
  return b;
}

// The match is exact: another case or a trailing space gives -1. The returns to oStay from
// standing, sitting, sleeping and the station share index 2 with HomeToStay, so they play the same
// motion.
TEST(TailSwingTest, MotionNamesAndTheirIndices) {
  const struct {
    const char* name;
    int32_t index;
    // clang-format off
  } cases[] = {
      {"NToHome", 0},      {"NToStay", 1},      {"HomeToStay", 2},   {"StayToHome", 3},
      {"oMoving", 4},      {"StayToSwing", 5},  {"SwingToStay", 6},  {"oSwinging", 7},
      {"StayToStand", 8},  {"StayToSit", 9},    {"StayToSleep", 10}, {"StayToStation", 11},
      {"StandToStay", 2},  {"SitToStay", 2},    {"SleepToStay", 2},  {"StationToStay", 2},
      {"oswinging", -1},   {"oSwinging ", -1},  {"", -1},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(swayka::LookUpTailMotion(c.name), c.index) << c.name;
}

// Period 0 means untimed; other values under 32, negative ones included, are raised to 32. Word 2
// is clipped to ±6283184 / 6 and word 3 to ±6283184 / 12, so -600000 becomes -523598.67. The echo
// still gets the words as sent.
TEST(TailSwingTest, BlockSetsPeriodAndClippedTargets) {
  const struct {
    int32_t period, word2, word3;
    int32_t expectPeriod, expectTimed;
    double amplitude1, amplitude0;
  } cases[] = {
      {1000, 400000, 200000, 1000, 1, 400000.0, 200000.0},
      {10, 0, 0, 32, 1, 0.0, 0.0},
      {-5, 0, 0, 32, 1, 0.0, 0.0},
      {0, 1, -1, 0, 0, 1.0, -1.0},
      {32, 2000000, -600000, 32, 1, 1047197.3333333333, -523598.6666666666},
      {33, -2000000, 600000, 33, 1, -1047197.3333333333, 523598.6666666666},
  };
  for (const auto& c : cases) {
    TailMotion m;
    uint8_t echo[kCustomBlockSize] = {};
    m.SetSwingParameters(TailBlock(c.period, c.word2, c.word3).bytes, echo);
    EXPECT_EQ(m.period, c.expectPeriod) << c.period;
    EXPECT_EQ(m.timed, c.expectTimed) << c.period;
    EXPECT_EQ(m.amplitude1, c.amplitude1) << c.word2;
    EXPECT_EQ(m.amplitude0, c.amplitude0) << c.word3;
    int32_t words[4];
    std::memcpy(words, echo, sizeof words);
    EXPECT_EQ(words[0], 77);
    EXPECT_EQ(words[1], c.period);
    EXPECT_EQ(words[2], c.word2);
    EXPECT_EQ(words[3], c.word3);
  }
}

TEST(TailSwingTest, ABlockForAnotherEngineReusesTheLastPeriodAndTargets) {
  TailMotion m;
  uint8_t echo[kCustomBlockSize] = {};
  m.SetSwingParameters(TailBlock(20, 300000, 100000).bytes, echo);
  Block other = TailBlock(4000, 5, 5);
  std::memcpy(other.bytes + 24, "TRAKTA", 7);
  // Clearing the period shows that the new one is derived from the stored word and not from this
  // field.
  m.period = 0;
  m.SetSwingParameters(other.bytes, echo);
  EXPECT_EQ(m.period, 32);  // the stored word 20, raised
  EXPECT_EQ(m.timed, 1);
  EXPECT_EQ(m.amplitude1, 300000.0);
  EXPECT_EQ(m.amplitude0, 100000.0);
  Block unterminated = TailBlock(4000, 5, 5);
  // Byte 30 is the zero that ends the name, 24 + 6. Without it the name does not match, so the
  // targets 5 and 5 are not taken.
  unterminated.bytes[30] = '!';
  m.SetSwingParameters(unterminated.bytes, echo);
  EXPECT_EQ(m.amplitude1, 300000.0);
}

// Starts motion `index` at sensor frame 100 with the tail at (30000, -60000).
TailMotion Started(int32_t index, const Block& block) {
  TailMotion m;
  // The measured state has to be in place before Start, which takes the origin of the blend and of
  // the motion's time from it.
  m.measuredAngle[0] = 30000;
  m.measuredAngle[1] = -60000;
  m.measuredFrame = 100;
  uint8_t echo[kCustomBlockSize] = {};
  m.Start(index, block.bytes, echo);
  return m;
}

// The motion ends when the time exceeds the period, not when it reaches it: frame 225 is 125 × 8 =
// 1000 ms and is not the last, while frame 226, at 1008 ms, plays the angles for 1000 and ends.
TEST(TailSwingTest, SwingPlaysOneSinePeriodAndEndsPastIt) {
  TailMotion m = Started(swayka::kSwinging, TailBlock(1000, 400000, 200000));
  const struct {
    int32_t frame;  // measured frame; t = (frame - 100) × 8
    int32_t a0, a1;
    bool last;
  } cases[] = {
      {100, 0, 0, false},
      {125, static_cast<int32_t>(200000 * std::sin(200 * 6.283184 / 1000)),
       static_cast<int32_t>(400000 * std::sin(200 * 6.283184 / 1000)), false},
      {131, static_cast<int32_t>(200000 * std::sin(248 * 6.283184 / 1000)), 399968, false},
      {225, static_cast<int32_t>(200000 * std::sin(1000 * 6.283184 / 1000)),
       static_cast<int32_t>(400000 * std::sin(1000 * 6.283184 / 1000)), false},
      {226, static_cast<int32_t>(200000 * std::sin(1000 * 6.283184 / 1000)),
       static_cast<int32_t>(400000 * std::sin(1000 * 6.283184 / 1000)), true},
  };
  for (const auto& c : cases) {
    m.measuredFrame = c.frame;
    const auto f = NextTailFrame(m);
    EXPECT_TRUE(f.write);
    EXPECT_EQ(f.angle[0], c.a0) << c.frame;
    EXPECT_EQ(f.angle[1], c.a1) << c.frame;
    EXPECT_EQ(f.last, c.last) << c.frame;
  }
  // A stop (period 0) gives the full amplitude and ends.
  m.measuredFrame = 150;
  m.period = 0;
  const auto f = NextTailFrame(m);
  EXPECT_EQ(f.angle[0], 200000);
  EXPECT_EQ(f.angle[1], 400000);
  EXPECT_TRUE(f.last);
}

// Timed moves blend linearly from start to target: for oMoving at frame 112 the weight is 96 / 400
// = 0.24, so the first joint is at 30000 - 80000 × 0.24 = 10800. StayToSit ignores the block's 400
// ms and goes to zero over 500, so frame 131 gives 30000 × (1 - 248 / 500) = 15120.
TEST(TailSwingTest, FramesOfEachMotion) {
  const Block timed = TailBlock(400, 100000, -50000);
  const Block untimed = TailBlock(0, 100000, -50000);
  const struct {
    const char* what;
    int32_t index;
    Block block;
    int32_t frame;
    bool write;
    int32_t a0, a1;
    bool last;
  } cases[] = {
      {"NToHome", swayka::kNToHome, timed, 130, true, 0, 0, true},
      {"NToStay", swayka::kNToStay, timed, 130, true, 30000, -60000, true},
      {"HomeToStay", swayka::kHomeToStay, timed, 130, true, 30000, -60000, true},
      {"StayToHome untimed", swayka::kStayToHome, untimed, 130, true, 0, 0, true},
      {"StayToHome half", swayka::kStayToHome, timed, 125, true, 15000, -30000, false},
      {"StayToHome at period", swayka::kStayToHome, timed, 150, true, 0, 0, false},
      {"StayToHome past", swayka::kStayToHome, timed, 151, true, 0, 0, true},
      {"oMoving untimed", swayka::kMoving, untimed, 100, true, -50000, 100000, true},
      {"oMoving t 96", swayka::kMoving, timed, 112, true, 10800, -21600, false},
      {"oMoving past", swayka::kMoving, timed, 151, true, -50000, 100000, true},
      {"StayToSwing", swayka::kStayToSwing, timed, 100, false, 0, 0, true},
      {"SwingToStay", swayka::kSwingToStay, timed, 100, false, 0, 0, true},
      {"StayToSit start", swayka::kStayToSit, timed, 100, true, 30000, -60000, false},
      {"StayToSit 250 ms", swayka::kStayToSit, timed, 131, true, 15120, -30240, false},
      {"StayToSit 496 ms", swayka::kStayToSit, timed, 162, true, 240, -480, false},
      {"StayToSit 504 ms", swayka::kStayToSit, timed, 163, true, 0, 0, true},
  };
  for (const auto& c : cases) {
    TailMotion m = Started(c.index, c.block);
    m.measuredFrame = c.frame;
    const auto f = NextTailFrame(m);
    EXPECT_EQ(f.write, c.write) << c.what;
    // The swing transitions write nothing, so their angles are not compared.
    if (c.write) {
      EXPECT_EQ(f.angle[0], c.a0) << c.what;
      EXPECT_EQ(f.angle[1], c.a1) << c.what;
    }
    EXPECT_EQ(f.last, c.last) << c.what;
  }
}

TEST(TailSwingTest, StopDuringTimedMoveGoesToTheTargetAtOnce) {
  TailMotion m = Started(swayka::kMoving, TailBlock(400, 100000, -50000));
  m.measuredFrame = 112;
  // Without the stop this frame would be (10800, -21600), 96 ms into the move.
  m.period = 0;
  const auto f = NextTailFrame(m);
  EXPECT_EQ(f.angle[0], -50000);
  EXPECT_EQ(f.angle[1], 100000);
  EXPECT_TRUE(f.last);
}

TEST(TailSwingTest, HomeMotionsClearTheAmplitudes) {
  TailMotion m = Started(swayka::kSwinging, TailBlock(400, 100000, -50000));
  uint8_t echo[kCustomBlockSize] = {};
  // The 9s must not become targets: a move home goes to zero and takes just the period from the
  // block. The swing before it left nonzero amplitudes, so the zeros have to come from this call.
  m.Start(swayka::kStayToHome, TailBlock(400, 9, 9).bytes, echo);
  EXPECT_EQ(m.amplitude0, 0.0);
  EXPECT_EQ(m.amplitude1, 0.0);
  EXPECT_EQ(m.period, 400);
}

}  // namespace
