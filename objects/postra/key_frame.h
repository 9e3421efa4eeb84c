// One pose of the 18 joints POSTRA commands, with the time to reach it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace postra {

inline constexpr int kNumJoints = 18;

// Joint order: head 0-3, tail 4-5, front legs 6-8 (r4) and 9-11 (r2), hind legs 12-14 (r5) and
// 15-17 (r3), each leg j1, j2, j3. Angles in microradians. The last word is a duration in
// milliseconds in the constant tables, and a sensor frame number in the measured and start poses.
struct KeyFrame {
  int32_t angle[kNumJoints];
  uint32_t duration;
};
static_assert(sizeof(KeyFrame) == 76);
static_assert(offsetof(KeyFrame, duration) == 72);

}  // namespace postra
