#include "objects/rangix/psd_filter.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Coefficients are given to seven decimals.
constexpr double kTol = 5e-8;

struct DesignCase {
  const char* name;
  int type;
  double periodMs, f1, f2;
  int window;
  int result;
  std::array<double, 7> coef;
};

TEST(PsdFilter, DesignGivesTheCoefficientsOfEachTypeAndWindow) {
  const double third = 1.0 / 3, twoThirds = 2.0 / 3;
  // clang-format off
  const DesignCase cases[] = {
      {"Rangix lowpass, Hamming", 1, 128.0, 2.0, 0.0, 1, 1,
       {-0.0084340, -0.0037165, 0.2449245, 0.512, 0.2449245, -0.0037165, -0.0084340}},
      {"highpass, rectangular", 2, 128.0, 2.0, 0.0, 0, 1,
       {0.1054254, 0.0119886, -0.3180837, 0.4880000, -0.3180837, 0.0119886, 0.1054254}},
      {"bandpass 1-3 Hz, rectangular", 3, 128.0, 3.0, 1.0, 0, 1,
       {0.0159502, -0.3171800, -0.0172833, 0.5120000, -0.0172833, -0.3171800, 0.0159502}},
      // An unknown type leaves the window weights.
      {"type 0, Bartlett", 0, 128.0, 2.0, 0.0, 3, 0, {0, third, twoThirds, 1, twoThirds, third, 0}},
      {"type 0, Hann", 0, 128.0, 2.0, 0.0, 2, 0, {0, 0.25, 0.75, 1, 0.75, 0.25, 0}},
      {"type 0, Hamming", 0, 128.0, 2.0, 0.0, 1, 0, {0.08, 0.31, 0.77, 1, 0.77, 0.31, 0.08}},
      {"type 0, Blackman", 0, 128.0, 2.0, 0.0, 4, 0, {0, 0.13, 0.63, 1, 0.63, 0.13, 0}},
      // An unknown window is the rectangular one.
      {"lowpass, window 7", 1, 128.0, 2.0, 0.0, 7, 0,
       {-0.1054254, -0.0119886, 0.3180837, 0.512, 0.3180837, -0.0119886, -0.1054254}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PsdFilter f;
    EXPECT_EQ(f.Design(c.type, c.periodMs, c.f1, c.f2, c.window), c.result);
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(f.Coefficient(k), c.coef[k], kTol) << "k " << k;
  }
}

TEST(PsdFilter, ConstantInputGivesTheGainAtZeroFrequencyOnceTheRingIsFull) {
  PsdFilter f(1, 128.0, 2.0, 0.0, 1);
  double sum = 0;
  for (int i = 0; i < 6; ++i) f.Push(100.0);
  f.Output(&sum);  // one slot still holds the zero of the design
  EXPECT_NEAR(sum, 100.0 * (0.9775479 + 0.0084340), 1e-5);
  f.Push(100.0);
  f.Output(&sum);
  EXPECT_NEAR(sum, 97.75479, 1e-5);
}

TEST(PsdFilter, NewestSampleIsWeighedByTheFirstCoefficientAndTheFrameIsThreePushesBack) {
  PsdFilter f(3, 128.0, 3.0, 1.0, 0);
  f.Push(10, 1.0);  // an impulse, then zeros: the k-th output is coef[k]
  for (int k = 0; k < 7; ++k) {
    if (k > 0) f.Push(10 + 4 * k, 0.0);
    int32_t frame = -1;
    double sum = 0;
    f.Output(&frame, &sum);
    EXPECT_NEAR(sum, f.Coefficient(k), 1e-12) << "k " << k;
    // Before three pushes the middle slot still holds the design's frame 0.
    EXPECT_EQ(frame, k >= 3 ? 10 + 4 * (k - 3) : 0) << "k " << k;
  }
}

TEST(PsdFilter, DesignClearsTheRing) {
  PsdFilter f(1, 128.0, 2.0, 0.0, 1);
  for (int i = 0; i < 7; ++i) f.Push(i, 50.0);
  f.Design(1, 128.0, 2.0, 0.0, 1);
  int32_t frame = -1;
  double sum = -1;
  f.Output(&frame, &sum);
  EXPECT_EQ(sum, 0.0);
  EXPECT_EQ(frame, 0);
}

}  // namespace
