/*
 * Checks how foot points are carried into the leg frame, and the rotation matrix that some
 * expected values are built with. BodyTransform is given a posture translation and rotation, a
 * height vector and fixed offsets; Activate turns height and offsets into the centre, and Apply
 * then converts the stored foot points into Out. A posture rotation turns the foot by its own
 * angle, a rotation offset by the opposite one, which is why equal angles cancel.
 */
#include "objects/gaitra/gait/body_transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "objects/gaitra/gait/rotation.h"

namespace {

constexpr double kTolerance = 1e-12;
constexpr double kQuarter = 1.5707963267948966;

TEST(Rotation, TurnsEachAxisByTheRightHandRule) {
  struct Case {
    const char* what;
    double a, b, c;
    double in[3], out[3];
  };
  // The combined case tells the orders apart: axis 0 leaves (1, 0, 0) alone, axis 1 takes it to
  // (0, 0, -1) and axis 2 leaves that alone. The reverse order would end at (0, 0, 1).
  const Case kCases[] = {
      {"about axis 0", kQuarter, 0, 0, {0, 1, 0}, {0, 0, 1}},
      {"about axis 1", 0, kQuarter, 0, {0, 0, 1}, {1, 0, 0}},
      {"about axis 2", 0, 0, kQuarter, {1, 0, 0}, {0, 1, 0}},
      // axis 0 first, then axis 1, then axis 2
      {"all three", kQuarter, kQuarter, kQuarter, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    double out[3];
    Rotation::Of(k.a, k.b, k.c).Apply(k.in, out);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(out[axis], k.out[axis], kTolerance) << axis;
  }
}

struct Motion {
  double translation[3] = {0, 0, 0};
  double rotation[3] = {0, 0, 0};
};

// The arrays themselves are handed over, so the tests fill the Motion before connecting it and
// keep it alive past the last Apply.
void Connect(BodyTransform& frame, const Motion& motion) {
  frame.SetTranslationSource(motion.translation);
  frame.SetRotationSource(motion.rotation);
}

TEST(BodyTransform, ActivatePlacesTheCentreAboveTheGroundPoint) {
  BodyTransform frame;
  frame.SetHeightVector(110, 0, 0);
  frame.SetRotationOffset(0, -0.026179934, 0);
  frame.SetTranslationOffset(0, 3, 0);
  EXPECT_EQ(frame.Centre()[0], 0.0);
  frame.Activate();
  EXPECT_DOUBLE_EQ(frame.Centre()[0], 110 * std::cos(0.026179934));
  EXPECT_DOUBLE_EQ(frame.Centre()[1], 3.0);
  // The height is turned by the opposite of the offset angle: axis 2 gets about -2.88, where a
  // turn by the offset itself would give +2.88.
  EXPECT_DOUBLE_EQ(frame.Centre()[2], -110 * std::sin(0.026179934));
}

TEST(BodyTransform, CarriesFeetIntoTheLegFrame) {
  const double foot[3] = {0, 61, 85};
  // In the first case the centre is (110, 0, 0) + (5, 1, -2) = (115, 1, -2). Foot minus centre
  // minus posture translation is (-116, 58, 84), and adding the offset back gives (-111, 59, 82),
  // so the translation offset drops out when nothing rotates. In the second, (-110, 61, 85) turned
  // a quarter about axis 2 becomes (-61, -110, 85).
  struct Case {
    const char* what;
    double translationOffset[3], rotationOffset[3];
    Motion motion;
    double out[3];
  };
  // clang-format off
  const Case kCases[] = {
      {"translation only", {5, 1, -2}, {0, 0, 0}, {{1, 2, 3}, {0, 0, 0}}, {-111, 59, 82}},
      {"posture roll of a quarter turn", {0, 0, 0}, {0, 0, 0}, {{0, 0, 0}, {0, 0, kQuarter}}, {-61, -110, 85}},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    BodyTransform frame;
    Connect(frame, c.motion);
    frame.SetHeightVector(110, 0, 0);
    frame.SetTranslationOffset(c.translationOffset[0], c.translationOffset[1],
                               c.translationOffset[2]);
    frame.SetRotationOffset(c.rotationOffset[0], c.rotationOffset[1], c.rotationOffset[2]);
    frame.Activate();
    for (int leg = 0; leg < 4; ++leg) frame.SetFootPoint(leg, foot);
    frame.Apply();
    for (int leg = 0; leg < 4; ++leg) {
      EXPECT_EQ(frame.LegTarget(leg), frame.Out(leg));
      for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(frame.Out(leg)[axis], c.out[axis], kTolerance) << axis;
    }
  }
}

// A posture rotation equal to the rotation offset leaves no net rotation: the foot relative to the
// (rotated) centre.
TEST(BodyTransform, PostureRotationEqualToTheOffsetCancels) {
  Motion motion;
  // Three different non-zero angles make the cancelling depend on the order of the axes as well as
  // on the signs.
  motion.rotation[0] = 0.1, motion.rotation[1] = -0.2, motion.rotation[2] = 0.3;
  BodyTransform frame;
  Connect(frame, motion);
  frame.SetHeightVector(110, 0, 0);
  frame.SetRotationOffset(0.1, -0.2, 0.3);
  frame.Activate();
  const double foot[3] = {0, 61, 85};
  frame.SetFootPoint(0, foot);
  frame.Apply();
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_DOUBLE_EQ(frame.Out(0)[axis], foot[axis] - frame.Centre()[axis]);
}

// With no posture rotation, out = M(-a, -b, -c) * (footIn - centre - T) + activeTranslationOffset.
TEST(BodyTransform, RotationOffsetAloneTurnsTheFootAboutTheCentre) {
  Motion motion;
  motion.translation[1] = -35;
  BodyTransform frame;
  Connect(frame, motion);
  frame.SetHeightVector(110, 0, 0);
  frame.SetTranslationOffset(2, 0, 0);
  frame.SetRotationOffset(0, -0.026179934, 0);
  frame.Activate();
  const double foot[3] = {0, -61, -65};
  frame.SetFootPoint(3, foot);
  frame.Apply();
  const double* centre = frame.Centre();
  // Subtracting the posture translation of -35 adds 35, so axis 1 is -61 - 0 + 35 = -26.
  const double relative[3] = {foot[0] - centre[0], foot[1] - centre[1] + 35, foot[2] - centre[2]};
  double expected[3];
  Rotation::Of(0, 0.026179934, 0).Apply(relative, expected);
  EXPECT_DOUBLE_EQ(frame.Out(3)[0], expected[0] + 2);
  EXPECT_DOUBLE_EQ(frame.Out(3)[1], expected[1]);
  EXPECT_DOUBLE_EQ(frame.Out(3)[2], expected[2]);
  // New offsets change nothing before the next Activate.
  frame.SetTranslationOffset(50, 50, 50);
  // The foot point is not set again: Apply works from the stored input, not from its previous
  // output, so repeating it gives the same result.
  frame.Apply();
  EXPECT_DOUBLE_EQ(frame.Out(3)[0], expected[0] + 2);
}

}  // namespace
