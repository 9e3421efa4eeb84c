/*
 * Builds the tables of joint gains, single poses and get-up key frames, and maps an attitude class
 * to the get-up group for it. Pose and Sym turn per-leg angles into the flat joint order, so the
 * tables can be written leg by leg. The constructor fills everything once, and the poses must come
 * before the get-up groups, because one group ends in the first pose.
 */
#include "objects/postra/key_frame_data.h"

#include <algorithm>

namespace postra {
namespace {

struct Leg {
  int32_t j1, j2, j3;
};
struct Head {
  int32_t j1, j2, j3, j4;
};

// Lays a pose out in joint order: head, tail (always 0), front r4, front r2, hind r5, hind r3.
KeyFrame Pose(Head h, Leg f4, Leg f2, Leg h5, Leg h3, uint32_t duration) {
  return KeyFrame{{h.j1, h.j2, h.j3, h.j4, 0, 0,              //
                   f4.j1, f4.j2, f4.j3, f2.j1, f2.j2, f2.j3,  //
                   h5.j1, h5.j2, h5.j3, h3.j1, h3.j2, h3.j3},
                  duration};
}

// Same legs on both sides.
KeyFrame Sym(Head h, Leg front, Leg hind, uint32_t duration) {
  return Pose(h, front, front, hind, hind, duration);
}

// Head and tail joints have gains of their own, while the four legs share one set of three. Joint
// 13, for example, gives (13 - 6) % 3 = 1 and takes the second leg values: 20, 4, 6.
void FillGains(uint8_t* p, uint8_t* i, uint8_t* d) {
  const uint8_t headTailP[6] = {10, 13, 16, 14, 10, 7};
  const uint8_t headTailI[6] = {8, 8, 8, 8, 0, 0};
  const uint8_t headTailD[6] = {12, 11, 12, 16, 24, 17};
  const uint8_t legP[3] = {22, 20, 35};
  const uint8_t legI[3] = {4, 4, 4};
  const uint8_t legD[3] = {8, 6, 5};
  for (int j = 0; j < 6; ++j) {
    p[j] = headTailP[j];
    i[j] = headTailI[j];
    d[j] = headTailD[j];
  }
  for (int j = 6; j < kNumJoints; ++j) {
    p[j] = legP[(j - 6) % 3];
    i[j] = legI[(j - 6) % 3];
    d[j] = legD[(j - 6) % 3];
  }
}

void FillPoses(KeyFrame* pose) {
  // Rows not assigned below, such as 4 to 6, stay all zero.
  std::fill(pose, pose + kPoseRows, KeyFrame{});
  // Final poses.
  pose[0] = Sym({0, 0, 0, -52359}, {-174532, 0, 523598}, {0, 0, 436332}, 0);
  pose[1] = Sym({-436332, 0, 0, -52359}, {0, 0, 174532}, {-1570796, 0, 2356194}, 0);
  pose[2] = Sym({-174532, 0, 0, -52359}, {1047197, 0, 523598}, {-2042034, 0, 2565633}, 0);
  pose[3] = Sym({-174532, 0, 0, -52359}, {-174532, 139626, 872664}, {-1308996, 52359, 2356194}, 0);
  // Intermediate poses.
  pose[7] = Sym({0, 0, 0, 0}, {-785398, 0, 2268927}, {-785398, 0, 2268927}, 0);
  pose[8] = Sym({436332, 0, 0, 0}, {785398, 1570796, 523598}, {-1919861, 1221730, 523598}, 0);
  pose[9] = Sym({785398, 0, 0, 0}, {2094394, 1570796, 523598}, {-2094394, 1221730, 523598}, 0);
}

// The left-right mirror: front legs exchanged, hind legs exchanged.
KeyFrame Mirrored(const KeyFrame& k) {
  // Head, tail and duration carry over unchanged; only slots 6-8 trade with 9-11 and 12-14 with
  // 15-17.
  KeyFrame m = k;
  for (int n = 0; n < 3; ++n) {
    std::swap(m.angle[6 + n], m.angle[9 + n]);
    std::swap(m.angle[12 + n], m.angle[15 + n]);
  }
  return m;
}

// Each row is one group, played as a sequence with durations in milliseconds. Angles are in
// microradians, so 785398 is 45 degrees.
void FillGetUp(KeyFrame (*g)[kGetUpKeyFrames], const KeyFrame& standing) {
  g[0][0] = Sym({523598, 0, 0, 0}, {-226892, 174532, -174532}, {-575958, 174532, 523598}, 600);
  g[0][1] = Sym({523598, 0, 0, 0}, {1396263, 1396263, -261799}, {-1396263, 174532, 1047197}, 600);
  g[0][2] = Sym({-139626, 0, 0, 0}, {1658062, 523598, 523598}, {-1308996, 174532, 1570796}, 600);
  g[0][3] = Sym({-174532, 0, 0, 0}, {-872664, 610865, 2268927}, {-785398, 610865, 2268927}, 600);

  g[1][0] = Sym({-1134463, 0, 0, 0}, {-872664, 0, 523598}, {-174532, 785398, 174532}, 600);
  g[1][1] = Sym({-1221730, 0, 0, 0}, {-523598, 174532, 523598}, {-523598, 1134463, -174532}, 600);
  g[1][2] = Sym({-785398, 0, 0, 0}, {-174532, -174532, 785398}, {0, 698131, 1570796}, 600);
  g[1][3] = Sym({-261799, 0, 0, 0}, {-523598, 523598, 1570796}, {-523598, 523598, 2268927}, 600);

  g[2][0] = Sym({0, 0, 0, 0}, {-174532, 0, 523598}, {-174532, 0, 523598}, 600);
  // In this group r4 and r5 take one set of angles and r2 and r3 the other, so the two sides move
  // differently.
  g[2][1] = Pose({261799, 0, 0, 0}, {349065, 0, 2268927}, {-523598, 0, 785398},
                 {349065, 0, 2268927}, {-523598, 0, 785398}, 600);
  g[2][2] = Pose({349065, 0, 0, 0}, {1919861, 0, 2268927}, {-785398, 0, 2094394},
                 {1919861, 0, 2268927}, {-785398, 0, 2094394}, 1200);
  g[2][3] = Pose({-174532, 0, 0, 0}, {-261799, 1570796, 2268927}, {-1047197, 261799, 2268927},
                 {-261799, 1570796, 2268927}, {-1047197, 261799, 2268927}, 1200);

  // Must follow the filling of group 2. A change to group 2 therefore changes group 3 as well.
  for (int k = 0; k < kGetUpKeyFrames; ++k) g[3][k] = Mirrored(g[2][k]);

  g[4][0] = Sym({-436332, 0, 0, 0}, {-872664, 174532, 2268927}, {-872664, 174532, 2268927}, 600);
  g[4][1] = Pose({-174532, 0, 0, 0}, {-698131, 87266, 1745328}, {-785398, 87266, 1745328},
                 {-785398, 87266, 1745328}, {-785398, 87266, 1745328}, 600);
  g[4][2] = Sym({-87266, 0, 0, 0}, {-261799, 0, 785398}, {-261799, 0, 785398}, 600);
  g[4][3] = standing;
  // The standing pose carries duration 0 in its own table, so the copy needs a time to reach it.
  g[4][3].duration = 600;

  g[5][0] = Sym({-1396263, 0, 0, 0}, {-174532, 174532, 523598}, {-174532, 174532, 523598}, 600);
  g[5][1] = Pose({-1396263, 0, 0, 0}, {1570796, 174532, 2268927}, {-872664, 174532, 2268927},
                 {2007128, 0, 1396263}, {-872664, 174532, 2268927}, 600);
  g[5][2] = Pose({0, 0, 0, 0}, {2007128, 0, 872664}, {-872664, 174532, 2268927},
                 {2007128, 0, 1396263}, {-872664, 174532, 2268927}, 600);
  g[5][3] = Sym({-785398, 0, 0, 0}, {-174532, 174532, 523598}, {-174532, 174532, 523598}, 600);
}

}  // namespace

KeyFrameTables::KeyFrameTables() {
  FillGains(gainP, gainI, gainD);
  FillPoses(poseTable);
  FillGetUp(getUpGroups, poseTable[0]);
}

// Classes 3 and 4 cover opposite side angles, around 0 and around plus or minus pi, and so get the
// mirrored groups 2 and 3. A class out of range gets group 4, the same as class 0.
int GetUpGroupForClass(int attitudeClass) {
  static constexpr int kGroupOfClass[6] = {4, 0, 1, 2, 3, 5};
  if (attitudeClass < 0 || attitudeClass > 5) return 4;
  return kGroupOfClass[attitudeClass];
}

}  // namespace postra
