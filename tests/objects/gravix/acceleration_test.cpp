/*
 * Checks the arithmetic that turns raw acceleration samples into figures for the state logic: a
 * trimmed mean of four samples, a weighted smoothing over a ring of 31 slots, and the mean and
 * variance of such a ring. The functions are called on small arrays whose results can be worked
 * out by hand.
 */
#include "objects/gravix/acceleration.h"

#include <gtest/gtest.h>

namespace {

TEST(TrimmedMean, AveragesTheMiddleTwoOfFourSamples) {
  struct Case {
    int32_t raw[4];
    float mean;
  };
  // The smallest and largest samples are dropped wherever they stand: 100 and 1000 go, and (200 +
  // 300) / 2 gives 250.
  const Case cases[] = {
      {{100, 200, 300, 1000}, 250.0f},
      {{1000, 300, 100, 200}, 250.0f},
      {{-9806650, -9806650, -9806650, -9806650}, -9806650.0f},
      {{-5, 7, 7, 40}, 7.0f},
      {{0, 0, 0, 1}, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimmedMean(c.raw), c.mean)
        << c.raw[0] << " " << c.raw[1] << " " << c.raw[2] << " " << c.raw[3];
  }
}

TEST(SmoothAcceleration, CoefficientsAreSymmetricAndSumToTheDivisor) {
  double sum = 0;
  for (int k = 0; k < kAccelRing; ++k) {
    EXPECT_EQ(kSmoothingCoef[k], kSmoothingCoef[30 - k]);
    sum += kSmoothingCoef[k];
  }
  // The weights do not sum to 1, so the smoothing has to divide by this figure to keep a constant
  // input unchanged.
  EXPECT_NEAR(sum, 1.129955, 1e-6);
  EXPECT_EQ(kSmoothingCoef[15], 0.076645f);
  EXPECT_EQ(kSmoothingCoef[0], -0.061224f);
}

TEST(SmoothAcceleration, AConstantRingSmoothsToItsValue) {
  for (float v : {1.0f, -0.75f, 0.02f}) {
    float ring[kAccelRing];
    for (float& r : ring) r = v;
    for (int index : {0, 17, 30}) EXPECT_FLOAT_EQ(SmoothAcceleration(ring, index), v);
  }
}

TEST(SmoothAcceleration, TheSlotAfterTheNewestGetsTheSecondCoefficient) {
  // Slot ringIndex + k (mod 31) is weighed by coefficient k.
  const int index = 29;
  for (int k : {0, 1, 2, 15, 30}) {
    float ring[kAccelRing] = {};
    // A single 1 isolates one coefficient. With index 29, k = 2 wraps round to slot 0.
    ring[(index + k) % kAccelRing] = 1.0f;
    EXPECT_FLOAT_EQ(SmoothAcceleration(ring, index),
                    static_cast<float>(kSmoothingCoef[k] / 1.129955))
        << "k " << k;
  }
}

TEST(RingStatistics, MeanAndSampleVarianceOverTheRing) {
  float ring[kAccelRing];
  for (int k = 0; k < kAccelRing; ++k) ring[k] = static_cast<float>(k);
  const AxisStatistics s = RingStatistics(ring);
  EXPECT_EQ(s.mean, 15.0f);
  // The squared deviations from 15 sum to 2 * (1 + 4 + ... + 225) = 2480, divided by 31 - 1.
  EXPECT_FLOAT_EQ(s.variance, 2480.0f / 30.0f);

  for (float& r : ring) r = -1.0f;
  const AxisStatistics flat = RingStatistics(ring);
  EXPECT_EQ(flat.mean, -1.0f);
  EXPECT_EQ(flat.variance, 0.0f);
}

}  // namespace
