/*
 * Checks the path from a raw custom block to a walk setting in its separate steps. ReadWalkBlock
 * accepts or refuses the bytes, ResolveAutomaticWalkWord replaces an automatic word with one that
 * fits the level, and LookUpWalkSetting turns a word into a parameter set, speed and turn rate.
 * Each test calls one of these functions directly with literal input, so the steps are not chained
 * here.
 */
#include "objects/gaitra/walk_word.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using gaitra::WalkSetting;

struct WalkCase {
  int32_t word;
  int32_t index;
  bool forced;
  double speed;
  int32_t turnDegrees;
};

// The second byte of the word is the type and the low byte the step: 0x0102 is type 1, step 2,
// giving set 8 at speed 60 with a turn of -10 degrees. A step without an entry of its own falls
// back to that of step 0, as 0x01ff and 0x0907 show.
TEST(WalkWordTest, EachTypeAndStepSelectsItsSetSpeedAndTurn) {
  // clang-format off
  const WalkCase cases[] = {
      {0x0000, 1, false, 0, 0},      {0x0005, 1, false, 0, 0},
      {0x0100, 8, true, 80, 0},      {0x0101, 8, true, 80, 0},      {0x0102, 8, true, 60, -10},
      {0x0103, 8, true, 60, 10},     {0x0104, 8, true, 23, -15},    {0x0105, 8, true, 23, 15},
      {0x0106, 8, true, -60, 0},     {0x0107, 8, true, 80, 0},      {0x01ff, 8, true, 80, 0},
      {0x0203, 6, false, 30, 4},     {0x0305, 7, false, 30, 10},    {0x0406, 9, true, -80, 0},
      {0x0504, 5, false, 30, -12},   {0x0602, 13, false, 20, -5},   {0x0703, 12, false, 20, 5},
      {0x0805, 14, false, 20, 20},
      {0x0900, 11, true, 110, 0},    {0x0901, 11, true, 120, 0},    {0x0907, 11, true, 110, 0},
      {0x0904, 11, true, 60, -60},   {0xe106, 2, false, 0, -30},    {0xe200, 3, false, 0, 30},
      {0xf305, 4, true, 60, 0},
  };
  // clang-format on
  for (const WalkCase& c : cases) {
    WalkSetting s{};
    ASSERT_TRUE(gaitra::LookUpWalkSetting(c.word, &s)) << std::hex << c.word;
    EXPECT_EQ(s.index, c.index) << std::hex << c.word;
    EXPECT_EQ(s.forced, c.forced) << std::hex << c.word;
    EXPECT_EQ(s.speed, c.speed) << std::hex << c.word;
    // The comparison is exact, so the order of the arithmetic matters: multiply by 3.141592 first,
    // then divide by 180. A fuller pi would already differ in the seventh digit.
    EXPECT_EQ(s.turnRate, c.turnDegrees * 3.141592 / 180) << std::hex << c.word;
  }
}

TEST(WalkWordTest, TurnOfTenDegreesIsTheRadianFigure) {
  WalkSetting s{};
  ASSERT_TRUE(gaitra::LookUpWalkSetting(0x0102, &s));
  EXPECT_DOUBLE_EQ(s.turnRate, -0.17453288888888888);
}

TEST(WalkWordTest, UnknownTypesLeaveTheSettingAlone) {
  for (int32_t word : {0x0a00, 0xe000, 0xf100, 0xfe03, 0xff00}) {
    // 42 and 1.5 occur nowhere in the table of settings, so a partial write before the refusal
    // would show.
    WalkSetting s{42, true, 1.5, 2.5};
    EXPECT_FALSE(gaitra::LookUpWalkSetting(word, &s)) << std::hex << word;
    EXPECT_EQ(s.index, 42);
    EXPECT_EQ(s.speed, 1.5);
  }
}

// The level picks the type and the step is kept: 0xfe03 at level 6 becomes 0x0203. A word whose
// type is not 0xfe passes unchanged, and bits above the low sixteen are dropped, as 0x1fe03 shows.
TEST(WalkWordTest, AutomaticWordsTakeTheTypeOfTheLevel) {
  const struct {
    int32_t word, level, resolved;
    // clang-format off
  } cases[] = {
      {0xfe03, 5, 0x0503}, {0xfe03, 6, 0x0203}, {0xfe03, 7, 0x0303}, {0xfe03, 8, 0x0103},
      {0xfe00, 6, 0x0200}, {0x0403, 5, 0x0403}, {0x1fe03, 6, 0x0203},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(gaitra::ResolveAutomaticWalkWord(c.word, c.level), c.resolved)
        << std::hex << c.word << " level " << std::dec << c.level;
  }
}

// There is no bounds check, so offset may be at most kCustomBlockSize - 4.
void PutWord(uint8_t (&block)[kCustomBlockSize], int offset, int32_t w) {
  std::memcpy(block + offset, &w, sizeof w);
}

TEST(WalkWordTest, OnlyABlockAddressedToGaitraIsRead) {
  uint8_t block[kCustomBlockSize] = {};
  PutWord(block, 0, 0x0102);
  PutWord(block, 4, 6);
  const float kick = 0.5f;
  std::memcpy(block + 8, &kick, sizeof kick);
  PutWord(block, 12, CustomBlockType);
  // Ten bytes include the NUL, which lands on byte 25.
  std::memcpy(block + 16, "GAITRA2_S", 10);

  gaitra::WalkBlock b{};
  ASSERT_TRUE(gaitra::ReadWalkBlock(block, &b));
  EXPECT_EQ(b.walkWord, 0x0102);
  EXPECT_EQ(b.steps, 6);
  EXPECT_EQ(b.kickAngle, 0.5f);

  uint8_t unterminated[kCustomBlockSize];
  std::memcpy(unterminated, block, sizeof block);
  unterminated[25] = 'X';  // the name runs on without its NUL
  EXPECT_FALSE(gaitra::ReadWalkBlock(unterminated, &b));

  uint8_t otherType[kCustomBlockSize];
  std::memcpy(otherType, block, sizeof block);
  PutWord(otherType, 12, 0x02000001);
  EXPECT_FALSE(gaitra::ReadWalkBlock(otherType, &b));

  // Here the type and the name sit eight bytes further on, so offsets 12 and 16, where the reader
  // expects them, hold zeros.
  uint8_t otherEngine[kCustomBlockSize] = {};
  PutWord(otherEngine, 20, CustomBlockType);
  std::memcpy(otherEngine + 24, "SWAYKA", 7);
  EXPECT_FALSE(gaitra::ReadWalkBlock(otherEngine, &b));
}

}  // namespace
