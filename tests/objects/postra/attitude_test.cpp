/*
 * Pins how summed accelerations become an attitude class from 0 to 5, and how those sums are kept.
 * ClassifyAttitude works from three axis sums, ClassifyAngles from the angles v and h, and the
 * rings keep running sums of the last twenty samples. The get-up group is chosen by class number,
 * so renumbering a class changes the motion played.
 */
#include "objects/postra/attitude.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace postra {
namespace {

TEST(Attitude, ClassFromSums) {
  struct Case {
    double a, b, c;
    int cls;
  };
  const Case cases[] = {
      {9800000, 0, 0, 1},         // first axis along the sum
      {-9800000, 0, 0, 2},        // against it
      {0, 0, -9800000, 0},        // v = pi/2, h = -pi/2: upright
      {0, 9800000, 0, 3},         // h = 0
      {0, 0, 9800000, 5},         // h = pi/2
      {0, -9800000, 0, 4},        // h = pi
      {1000000, 0, -9800000, 0},  // slightly tilted, still upright
      {0, 0, 0, 1},               // no reading at all
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << " " << k.b << " " << k.c);
    EXPECT_EQ(ClassifyAttitude(k.a, k.b, k.c), k.cls);
  }
}

// Values a millionth apart straddle the limits. v is judged first: 0.785397 gives class 1 even
// with h at 3.0, and 2.356195 gives class 2. In between, h picks 3, 5, 4 or 0.
TEST(Attitude, ClassBoundaries) {
  struct Case {
    double v, h;
    int cls;
  };
  // clang-format off
  const Case cases[] = {
      {0.785397, 3.0, 1},   {0.785398, 0.0, 3},    {-0.785398, 0.0, 3},  {2.356194, -1.5, 0},
      {2.356195, 0.0, 2},   {1.5, 0.785398, 3},    {1.5, -0.785398, 3},  {1.5, 0.785399, 5},
      {1.5, 2.356193, 5},   {1.5, 2.356194, 4},    {1.5, -2.356194, 4},  {1.5, -2.356193, 0},
      {1.5, -0.785399, 0},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.v << " " << k.h);
    EXPECT_EQ(ClassifyAngles(k.v, k.h), k.cls);
  }
}

TEST(Attitude, RingsKeepTheLastTwentySamples) {
  AccelerationRings r;
  // The index advances before the write: sample 1 lands in slot 1, sample 20 in slot 0, and sample
  // 21 replaces sample 1.
  for (int n = 1; n <= 21; ++n) r.PushAccelerations(n, -n, 1000 * n);
  EXPECT_EQ(r.accelIndex, 1);
  EXPECT_EQ(r.accelSum[0], 230);  // 2 + ... + 21: the first sample has left
  EXPECT_EQ(r.accelSum[1], -230);
  EXPECT_EQ(r.accelSum[2], 230000);
  EXPECT_EQ(r.accelRing[0][1], 21);
  EXPECT_EQ(r.accelRing[0][0], 20);
}

TEST(Attitude, ExtremeSamplesLeaveTheSumsExactOnceGone) {
  AccelerationRings r;
  r.PushAccelerations(INT32_MAX, INT32_MIN, INT32_MAX);
  r.PushAccelerations(INT32_MAX, INT32_MIN, INT32_MAX);
  // Twenty pushes refill the ring. The two extremes added up to 4294967294, beyond int32_t, and
  // must leave no remainder.
  for (int n = 0; n < 20; ++n) r.PushAccelerations(7, -3, 0);
  EXPECT_EQ(r.accelSum[0], 140);
  EXPECT_EQ(r.accelSum[1], -60);
  EXPECT_EQ(r.accelSum[2], 0);
}

}  // namespace
}  // namespace postra
