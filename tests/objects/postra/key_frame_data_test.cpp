/*
 * Pins the constant tables that the key-frame motions play: joint gains, target poses, and the
 * get-up groups with their durations. Exact values are compared because motions end on these rows
 * and interpolate between them, so a changed number alters the movement. Relations between tables
 * are checked too: group 3 mirrors group 2, group 4 ends on the standing pose, and each attitude
 * class leads to its own group.
 */
#include "objects/postra/key_frame_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace postra {
namespace {

// Copies the joint angles only; the duration is left out, so rows that differ just in time compare
// equal.
std::vector<int32_t> Angles(const KeyFrame& k) { return {k.angle, k.angle + kNumJoints}; }

TEST(KeyFrameData, GainTables) {
  const KeyFrameTables t;
  const std::vector<int> p(t.gainP, t.gainP + kNumJoints), i(t.gainI, t.gainI + kNumJoints),
      d(t.gainD, t.gainD + kNumJoints);
  EXPECT_EQ(
      p, (std::vector<int>{10, 13, 16, 14, 10, 7, 22, 20, 35, 22, 20, 35, 22, 20, 35, 22, 20, 35}));
  EXPECT_EQ(i, (std::vector<int>{8, 8, 8, 8, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}));
  EXPECT_EQ(d, (std::vector<int>{12, 11, 12, 16, 24, 17, 8, 6, 5, 8, 6, 5, 8, 6, 5, 8, 6, 5}));
}

TEST(KeyFrameData, PoseRows) {
  const KeyFrameTables t;
  // The row number is what a motion refers to: NToSit passes through row 8 and ends on row 1,
  // NToSleep ends on row 2, and the station motions on row 3. Reordering the table would redirect
  // them.
  struct Row {
    int row;
    std::vector<int32_t> angles;
  };
  // clang-format off
  const Row rows[] = {
      {0, {0, 0, 0, -52359, 0, 0, -174532, 0, 523598, -174532, 0, 523598, 0, 0, 436332, 0, 0, 436332}},
      {1, {-436332, 0, 0, -52359, 0, 0, 0, 0, 174532, 0, 0, 174532, -1570796, 0, 2356194, -1570796, 0,
           2356194}},
      {2, {-174532, 0, 0, -52359, 0, 0, 1047197, 0, 523598, 1047197, 0, 523598, -2042034, 0, 2565633,
           -2042034, 0, 2565633}},
      {3, {-174532, 0, 0, -52359, 0, 0, -174532, 139626, 872664, -174532, 139626, 872664, -1308996,
           52359, 2356194, -1308996, 52359, 2356194}},
      {7, {0, 0, 0, 0, 0, 0, -785398, 0, 2268927, -785398, 0, 2268927, -785398, 0, 2268927, -785398, 0,
           2268927}},
      {8, {436332, 0, 0, 0, 0, 0, 785398, 1570796, 523598, 785398, 1570796, 523598, -1919861, 1221730,
           523598, -1919861, 1221730, 523598}},
      {9, {785398, 0, 0, 0, 0, 0, 2094394, 1570796, 523598, 2094394, 1570796, 523598, -2094394, 1221730,
           523598, -2094394, 1221730, 523598}},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(Angles(t.poseTable[r.row]), r.angles);
  }
}

// The legs differ within these rows, so a swapped pair of legs shows up here, which it would not
// in the pose rows above, where joints 6 to 8 equal 9 to 11 and 12 to 14 equal 15 to 17.
TEST(KeyFrameData, AsymmetricGetUpRowsKeepTheirLegOrder) {
  const KeyFrameTables t;
  EXPECT_EQ(Angles(t.getUpGroups[5][1]),
            (std::vector<int32_t>{-1396263, 0, 0, 0, 0, 0, 1570796, 174532, 2268927, -872664,
                                  174532, 2268927, 2007128, 0, 1396263, -872664, 174532, 2268927}));
  EXPECT_EQ(
      Angles(t.getUpGroups[2][3]),
      (std::vector<int32_t>{-174532, 0, 0, 0, 0, 0, -261799, 1570796, 2268927, -1047197, 261799,
                            2268927, -261799, 1570796, 2268927, -1047197, 261799, 2268927}));
  // Only the first leg's first angle stands apart here, -698131 against -785398.
  EXPECT_EQ(Angles(t.getUpGroups[4][1]),
            (std::vector<int32_t>{-174532, 0, 0, 0, 0, 0, -698131, 87266, 1745328, -785398, 87266,
                                  1745328, -785398, 87266, 1745328, -785398, 87266, 1745328}));
}

TEST(KeyFrameData, GroupThreeMirrorsGroupTwo) {
  const KeyFrameTables t;
  for (int k = 0; k < kGetUpKeyFrames; ++k) {
    SCOPED_TRACE(k);
    const KeyFrame& two = t.getUpGroups[2][k];
    const KeyFrame& three = t.getUpGroups[3][k];
    for (int j = 0; j < 6; ++j) EXPECT_EQ(three.angle[j], two.angle[j]);
    // Mirroring swaps joints 6 to 8 with 9 to 11, and 12 to 14 with 15 to 17. The angles keep
    // their signs.
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(three.angle[6 + n], two.angle[9 + n]);
      EXPECT_EQ(three.angle[9 + n], two.angle[6 + n]);
      EXPECT_EQ(three.angle[12 + n], two.angle[15 + n]);
      EXPECT_EQ(three.angle[15 + n], two.angle[12 + n]);
    }
    EXPECT_EQ(three.duration, two.duration);
  }
  // And the mirror is not the identity: the rows do differ.
  EXPECT_EQ(t.getUpGroups[3][2].angle[6], -785398);
}

TEST(KeyFrameData, DurationsAndStandingEnd) {
  const KeyFrameTables t;
  // Totals are in milliseconds and set the length of a get-up: at 8 ms a frame, 2400 gives 300
  // frames and 3600 gives 450.
  const uint32_t total[kGetUpGroups] = {2400, 2400, 3600, 3600, 2400, 2400};
  for (int g = 0; g < kGetUpGroups; ++g) {
    uint32_t sum = 0;
    for (int k = 0; k < kGetUpKeyFrames; ++k) sum += t.getUpGroups[g][k].duration;
    EXPECT_EQ(sum, total[g]) << "group " << g;
  }
  EXPECT_EQ(t.getUpGroups[2][2].duration, 1200u);
  EXPECT_EQ(t.getUpGroups[3][3].duration, 1200u);
  // A get-up finishes with group 4, so its last key frame must be the standing pose itself.
  EXPECT_EQ(Angles(t.getUpGroups[4][3]), Angles(t.poseTable[0]));
  EXPECT_EQ(t.getUpGroups[4][3].duration, 600u);
}

TEST(KeyFrameData, TailAndNeckJointsAcrossAllRows) {
  const KeyFrameTables t;
  auto check = [](const KeyFrame& k, int32_t neck) {
    EXPECT_EQ(k.angle[1], 0);
    EXPECT_EQ(k.angle[2], 0);
    EXPECT_EQ(k.angle[3], neck);
    EXPECT_EQ(k.angle[4], 0);
    EXPECT_EQ(k.angle[5], 0);
  };
  for (int r : {0, 1, 2, 3}) check(t.poseTable[r], -52359);
  for (int r : {7, 8, 9}) check(t.poseTable[r], 0);
  // Group 4's last key frame repeats pose row 0 and so shares its neck angle; in the other get-up
  // key frames the neck is at 0.
  for (int g = 0; g < kGetUpGroups; ++g)
    for (int k = 0; k < kGetUpKeyFrames; ++k)
      check(t.getUpGroups[g][k], g == 4 && k == 3 ? -52359 : 0);
}

TEST(KeyFrameData, GroupOfEachAttitudeClass) {
  // Class and group numbers agree only for 5. Upright, class 0, leads to the standing group 4, and
  // class 3 to group 2.
  const int expected[6] = {4, 0, 1, 2, 3, 5};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(GetUpGroupForClass(c), expected[c]) << c;
}

}  // namespace
}  // namespace postra
