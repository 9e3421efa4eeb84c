/*
 * Checks the lookups that tie a joint number to the robot: its item in the sensor frame, its
 * locator string, and the model read from the design string that selects the item map. An unknown
 * model uses the same map as QBX-120.
 */
#include "objects/postra/joint_table.h"

#include <gtest/gtest.h>

#include <string>

namespace postra {
namespace {

TEST(JointTable, MeasuredAngleItems) {
  const int qbx110[kNumJoints] = {0, 1, 2, 6, 24, 25, 16, 17, 18, 8, 9, 10, 20, 21, 22, 12, 13, 14};
  // Joints 3 to 5 have no item here, hence -1, and every leg item is one lower than on a QBX-110.
  const int other[kNumJoints] = {0, 1, 2, -1, -1, -1, 15, 16, 17, 7, 8, 9, 19, 20, 21, 11, 12, 13};
  for (int j = 0; j < kNumJoints; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(MeasuredAngleItem(kModelQbx110, j), qbx110[j]);
    EXPECT_EQ(MeasuredAngleItem(kModelQbx120, j), other[j]);
    EXPECT_EQ(MeasuredAngleItem(kModelUnknown, j), other[j]);
  }
  EXPECT_EQ(MeasuredAngleItem(kModelQbx110, 18), -1);
}

// Legs take three joints each from 6 on, but not in locator order: joint 16 is 6 + 3 * 3 + 1, the
// second joint of the fourth leg, under r3.
TEST(JointTable, Locators) {
  // clang-format off
  const std::pair<int, std::string> cases[] = {
      {0, "PRM:/r1/c1-Joint2:j1"},          {3, "PRM:/r1/c1/c2/c3/c4-Joint2:j4"},
      {5, "PRM:/r6/c2-Joint2:j2"},          {6, "PRM:/r4/c1-Joint2:j1"},
      {11, "PRM:/r2/c1/c2/c3-Joint2:j3"},   {12, "PRM:/r5/c1-Joint2:j1"},
      {16, "PRM:/r3/c1/c2-Joint2:j2"},      {18, ""},
  };
  // clang-format on
  for (const auto& [joint, locator] : cases) EXPECT_EQ(JointLocator(joint), locator) << joint;
}

TEST(JointTable, ModelFromDesignString) {
  // clang-format off
  const std::pair<const char*, int32_t> cases[] = {
      {"QBX-110", kModelQbx110}, {"QBX-120", kModelQbx120}, {"QBX-130", kModelUnknown},
      {"QBX-110X", kModelUnknown},  // eight bytes compared: the terminating NUL counts
  };
  // clang-format on
  for (const auto& [text, model] : cases) {
    char design[32] = {};
    std::snprintf(design, sizeof design, "%s", text);
    EXPECT_EQ(ModelFromDesign(design), model) << text;
  }
}

}  // namespace
}  // namespace postra
