/*
 * Looks up, by joint slot, the locator to open and the sensor-frame item that holds the measured
 * angle. One item table serves kModelQbx110 and the other serves every other model value, so joint
 * 6 reads item 16 on the first and 15 elsewhere. Slots outside the table give an empty locator or
 * -1.
 */
#include "objects/postra/joint_table.h"

namespace postra {
namespace {

// clang-format off
constexpr const char* kLocator[kNumJoints] = {
    "PRM:/r1/c1-Joint2:j1",       "PRM:/r1/c1/c2-Joint2:j2",
    "PRM:/r1/c1/c2/c3-Joint2:j3", "PRM:/r1/c1/c2/c3/c4-Joint2:j4",
    "PRM:/r6/c1-Joint2:j1",       "PRM:/r6/c2-Joint2:j2",
    "PRM:/r4/c1-Joint2:j1",       "PRM:/r4/c1/c2-Joint2:j2",
    "PRM:/r4/c1/c2/c3-Joint2:j3", "PRM:/r2/c1-Joint2:j1",
    "PRM:/r2/c1/c2-Joint2:j2",    "PRM:/r2/c1/c2/c3-Joint2:j3",
    "PRM:/r5/c1-Joint2:j1",       "PRM:/r5/c1/c2-Joint2:j2",
    "PRM:/r5/c1/c2/c3-Joint2:j3", "PRM:/r3/c1-Joint2:j1",
    "PRM:/r3/c1/c2-Joint2:j2",    "PRM:/r3/c1/c2/c3-Joint2:j3",
};
// clang-format on

constexpr int kItemQbx110[kNumJoints] = {0, 1, 2,  6,  24, 25, 16, 17, 18,
                                         8, 9, 10, 20, 21, 22, 12, 13, 14};
// Slots 3 to 5 have no item here; callers must check for -1 before using it as an index.
constexpr int kItemOther[kNumJoints] = {0, 1, 2, -1, -1, -1, 15, 16, 17,
                                        7, 8, 9, 19, 20, 21, 11, 12, 13};

}  // namespace

const char* JointLocator(int joint) {
  return joint >= 0 && joint < kNumJoints ? kLocator[joint] : "";
}

int MeasuredAngleItem(int32_t model, int joint) {
  if (joint < 0 || joint >= kNumJoints) return -1;
  return model == kModelQbx110 ? kItemQbx110[joint] : kItemOther[joint];
}

int32_t ModelFromDesign(const char* design) { return SensingModelOf(design); }

}  // namespace postra
