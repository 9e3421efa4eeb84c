/*
 * Checks touch detection at two levels. WindowDetector is fed plain samples and judged by its
 * running sum, its count and the update that fires. TouchDetection is fed whole frames, in which
 * the joint positions decide whether a drive value reaches its detector; these tests start from a
 * quiet frame and move single joints into range. InitTouchDetectors has to run before the first
 * frame, as it sets the windows and limits.
 */
#include "objects/gravix/touch_detection.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/objects/gravix/sensor_frame_builder.h"

namespace gravix {
namespace {

// Feeds the samples; returns the 1-based number of the update that first fired, or 0.
int FirstFiring(WindowDetector& d, const std::vector<int16_t>& samples) {
  for (size_t i = 0; i < samples.size(); ++i) {
    // Stops at the first firing, so the remaining samples are not fed.
    if (d.Update(samples[i]) == WindowDetector::kFired) return static_cast<int>(i + 1);
  }
  return 0;
}

TEST(WindowDetector, FiresOnTheSumOfTheLastWindowSamples) {
  struct Case {
    const char* name;
    int32_t window, mode, threshold;
    std::vector<int16_t> samples;
    int firstFiring;
  };
  // The sum is compared with window * threshold, strictly: mode 1 fires below it, mode 0 above it.
  // For 48 and -480 the limit is -23040, so 48 samples of -481 (-23088) fire and any number of
  // -480 do not. For 4 and 10 it is 40: 30 + 11 = 41 fires on the second sample, 20 + 20 does not.
  const Case cases[] = {
      {"48 of -481", 48, 1, -480, std::vector<int16_t>(48, -481), 48},
      {"48 of -480: not strictly below", 48, 1, -480, std::vector<int16_t>(100, -480), 0},
      {"24 of -1000 before the window is full", 48, 1, -480, std::vector<int16_t>(30, -1000), 24},
      {"mode 0 above the limit", 4, 0, 10, {30, 11, 0, 0}, 2},
      {"mode 0 at the limit", 4, 0, 10, {20, 20, 0, 0}, 0},
      {"other modes never fire", 4, 2, 10, {3000, 3000, 3000}, 0},
      // The oldest (-30) leaves before -15 comes in: the sum never goes below -40.
      {"sliding", 4, 1, -10, {-30, 0, 0, 0, -15}, 0},
      {"below the limit", 4, 1, -10, {-30, 0, 0, -15}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowDetector d;
    d.Set(c.window, c.mode, c.threshold);
    EXPECT_EQ(FirstFiring(d, c.samples), c.firstFiring);
  }
}

TEST(WindowDetector, TheWindowDropsItsOldestSample) {
  WindowDetector d;
  d.Set(4, 1, -10);
  // The sum of -35 stays above the limit of 4 * -10 = -40, so none of these updates fires and the
  // window is just full for the next one.
  for (int s : {-30, 0, 0, -5}) d.Update(static_cast<int16_t>(s));
  EXPECT_EQ(d.Sum(), -35);
  EXPECT_EQ(d.Update(0), 0);  // -30 leaves
  EXPECT_EQ(d.Sum(), -5);
  EXPECT_EQ(d.Count(), 4);
}

TEST(WindowDetector, DefaultsFireAbove64000Over128Samples) {
  WindowDetector d;
  // Without Set the detector takes 128 samples and an upper limit of 128 * 500 = 64000. The 127
  // samples give 63500; 501 more makes 64001 and fires, where another 500 would only reach the
  // limit. The count stays at 128: a detector does not empty itself on firing.
  for (int i = 0; i < 127; ++i) EXPECT_EQ(d.Update(500), 0);
  EXPECT_EQ(d.Update(501), WindowDetector::kFired);
  EXPECT_EQ(d.Count(), 128);
}

// A frame with every touch joint out of its range and the drives set.
SensorFrameBuilder Quiet(int32_t model) {
  SensorFrameBuilder b;
  for (int d = 0; d < kTouchDetectors; ++d) {
    const TouchItems items = TouchItemsOf(model, d);
    // The drive is set although the joint is out of range, so a detector that ignored the range
    // would show -1000 in its sum.
    b.Value(items.item, -600000).Drive(items.item, -1000);
    if (items.partner >= 0) b.Value(items.partner, 0);
  }
  return b;
}

TEST(TouchDetection, EachDetectorFeedsItsDriveOnlyInsideItsRange) {
  struct Case {
    const char* name;
    int32_t model;
    int detector;
    int32_t value, partner;
    int32_t sum;  // after one frame of drive -1000
  };
  const Case cases[] = {
      {"head j1 above 0", kSensingModelQbx110, 0, 1, 0, -1000},
      {"head j1 at 0", kSensingModelQbx110, 0, 0, 0, 0},
      {"front leg in range", kSensingModelQbx110, 1, 300000, 0, -1000},
      {"front leg at the low end", kSensingModelQbx110, 1, 174532, 0, 0},
      {"front leg at the high end", kSensingModelQbx120, 2, 523598, 0, 0},
      {"hind j2 in range", kSensingModelQbx120, 3, 200000, 0, -1000},
      {"hind j2 low, j1 folded back", kSensingModelQbx110, 3, -100000, -1300000, -1000},
      {"hind j2 low, j1 not folded back", kSensingModelQbx110, 3, -100000, -1000000, 0},
      {"hind j2 high, j1 folded back", kSensingModelQbx120, 4, 523598, -1300000, 0},
      {"hind j2 low, j1 folded back (r3)", kSensingModelQbx120, 4, -100000, -1300000, -1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the quiet frame and then moves only the joints of the detector under test.
    SensorFrameBuilder b = Quiet(c.model);
    const TouchItems items = TouchItemsOf(c.model, c.detector);
    b.Value(items.item, c.value);
    if (items.partner >= 0) b.Value(items.partner, c.partner);
    TouchDetection t;
    t.InitTouchDetectors();
    // One frame adds at most -1000, far from the limit of -23040, so nothing fires and the sum can
    // still be read afterwards.
    EXPECT_FALSE(t.FeedTouchDetectors(b.View(), c.model));
    EXPECT_EQ(t.detector[c.detector].Sum(), c.sum);
    // Also 1 for joints out of range: such a frame enters the window as a zero, so older samples
    // keep moving out.
    EXPECT_EQ(t.detector[c.detector].Count(), 1);
  }
}

TEST(TouchDetection, ItemsFollowTheRobotModel) {
  struct Case {
    int32_t model;
    int detector;
    TouchItems items;
  };
  // A partner of -1 means that the detector looks at one joint only. On Qbx120 the leg items lie
  // one lower than on Qbx110, and another model uses the Qbx110 numbers.
  const Case cases[] = {
      {kSensingModelQbx110, 0, {0, -1}},  {kSensingModelQbx120, 0, {0, -1}},
      {kSensingModelQbx110, 1, {16, -1}}, {kSensingModelQbx120, 1, {15, -1}},
      {kSensingModelQbx110, 2, {8, -1}},  {kSensingModelQbx120, 2, {7, -1}},
      {kSensingModelQbx110, 3, {21, 20}}, {kSensingModelQbx120, 3, {20, 19}},
      {kSensingModelQbx110, 4, {13, 12}}, {kSensingModelQbx120, 4, {12, 11}},
      {kSensingModelOther, 1, {16, -1}},
  };
  for (const auto& c : cases) {
    const TouchItems got = TouchItemsOf(c.model, c.detector);
    EXPECT_EQ(got.item, c.items.item) << "model " << c.model << " detector " << c.detector;
    EXPECT_EQ(got.partner, c.items.partner) << "model " << c.model << " detector " << c.detector;
  }
}

TEST(TouchDetection, TheFirstDetectorThatFiresEmptiesAllAndStopsTheRest) {
  const int32_t model = kSensingModelQbx110;
  SensorFrameBuilder b = Quiet(model);
  // Detectors 1 and 2 in range with drive -1000: both would fire on the 24th frame.
  b.Value(TouchItemsOf(model, 1).item, 300000).Value(TouchItemsOf(model, 2).item, 300000);
  // Detector 0 is in range too, but with -10 a frame it reaches only -240 after 24 frames. It does
  // not fire and is still emptied with the others.
  b.Value(TouchItemsOf(model, 0).item, 5).Drive(TouchItemsOf(model, 0).item, -10);
  TouchDetection t;
  t.InitTouchDetectors();
  for (int i = 1; i < 24; ++i) ASSERT_FALSE(t.FeedTouchDetectors(b.View(), model)) << "frame " << i;
  EXPECT_EQ(t.detector[2].Sum(), -23000);
  EXPECT_TRUE(t.FeedTouchDetectors(b.View(), model));
  for (int d = 0; d < kTouchDetectors; ++d) {
    // A count of 0 for detector 2 shows that it was not fed after detector 1 fired and emptied
    // them all; otherwise it would stand at 1.
    EXPECT_EQ(t.detector[d].Count(), 0) << "detector " << d;
    EXPECT_EQ(t.detector[d].Sum(), 0) << "detector " << d;
  }
  // The windows start over: the next touch needs 24 new frames.
  for (int i = 1; i < 24; ++i) ASSERT_FALSE(t.FeedTouchDetectors(b.View(), model)) << "frame " << i;
  EXPECT_TRUE(t.FeedTouchDetectors(b.View(), model));
}

TEST(TouchDetection, AFrameWithoutAJointItemIsNotComplete) {
  // 21 items are numbered 0 to 20, and 20 is the highest that the detectors need on Qbx120.
  SensorFrameBuilder full(32), shortFrame(21);
  EXPECT_TRUE(TouchItemsPresent(full.View(), kSensingModelQbx110));
  EXPECT_FALSE(TouchItemsPresent(shortFrame.View(), kSensingModelQbx110));  // item 21 missing
  EXPECT_TRUE(TouchItemsPresent(shortFrame.View(), kSensingModelQbx120));
}

}  // namespace
}  // namespace gravix
