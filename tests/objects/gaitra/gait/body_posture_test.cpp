/*
 * Checks how the gait's body motion is computed, from single waveforms up to the finished
 * translation and rotation. The first test gives PostureManager a phase and reads its profiles;
 * the rest drive BodyPosture, which scales such waveforms by amplitudes and also corrects for
 * tilt. Profile type, phase offset and amplitudes are only stored until their Activate calls, so
 * the order is set, activate, set the phase, Update, read. Translation axes 0, 1 and 2 are
 * vertical, lateral and longitudinal; rotation axes 1 and 2 are pitch and roll.
 */
#include "objects/gaitra/gait/body_posture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "objects/gaitra/gait/posture_manager.h"

namespace {

// In double, cos(pi/2) is about 6e-17 rather than 0, so a sway of 35 crosses zero near 2e-15 and
// needs a margin.
constexpr double kTolerance = 1e-12;

TEST(PostureManager, EachTypeSelectsItsWaveforms) {
  const double phi = 0.3;
  const double s = std::sin(phi), c = std::cos(phi), s2 = std::sin(2 * phi);
  // Expected values use the same sin and cos calls on the same phase, which allows exact
  // comparison. Types 5 and -2 lie outside -1 to 4 and must give zero in all six profiles.
  struct Case {
    int32_t type;
    double yaw, pitch, roll, vertical, lateral, longitudinal;
  };
  // clang-format off
  const Case kCases[] = {
      {-1, 0, c, s, 0, s, c},       {0, 0, s2, c, s2, c, s2},     {1, 0, s, c, 0, c, s},
      {2, s, s2, s2, s2, s2, s2},   {3, s, s2, s, s2, s, s2},     {4, 0, s, s2, s, 0, s},
      {5, 0, 0, 0, 0, 0, 0},        {-2, 0, 0, 0, 0, 0, 0},
  };
  // clang-format on
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.type);
    PostureManager m;
    m.SetType(k.type);
    m.SetPhase(phi);
    EXPECT_EQ(m.YawProfile(), k.yaw);
    EXPECT_EQ(m.PitchProfile(), k.pitch);
    EXPECT_EQ(m.RollProfile(), k.roll);
    EXPECT_EQ(m.VerticalProfile(), k.vertical);
    EXPECT_EQ(m.LateralProfile(), k.lateral);
    EXPECT_EQ(m.LongitudinalProfile(), k.longitudinal);
  }
}

// The default set's motion: type 0, translation amplitudes (0, -35, -20), roll amplitude
// 0.17453289.
BodyPosture DefaultMotion() {
  BodyPosture posture;
  posture.SetProfileType(0);
  posture.ActivateProfileType();
  posture.SetTranslationAmplitude(0, -35, -20);
  posture.SetRotationAmplitude(0, 0, 0.17453289);
  posture.ActivateAmplitudes();
  // Gravity stays at its vertical default, so there is no tilt and the height adds nothing to the
  // motion.
  posture.SetBodyHeight(110);
  return posture;
}

TEST(BodyPosture, SwaysAndRollsWithTheCycle) {
  // At pi/4 the lateral sway follows cos, -35 * 0.707 = -24.7, while the longitudinal one follows
  // sin of twice the phase and is at its full -20.
  struct Case {
    double phase;
    double translation[3], rotation[3];
  };
  // clang-format off
  const Case kCases[] = {
      {0.0, {0, -35, 0}, {0, 0, 0.17453289}},
      {1.5707963267948966, {0, 0, 0}, {0, 0, 0}},
      {3.141592653589793, {0, 35, 0}, {0, 0, -0.17453289}},
      {0.7853981633974483, {0, -35 * std::cos(0.7853981633974483), -20}, {0, 0, 0.17453289 * std::cos(0.7853981633974483)}},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.phase);
    BodyPosture posture = DefaultMotion();
    posture.SetCyclePhase(c.phase);
    posture.Update();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(posture.Translation()[axis], c.translation[axis], kTolerance) << axis;
      EXPECT_NEAR(posture.Rotation()[axis], c.rotation[axis], kTolerance) << axis;
    }
  }
}

TEST(BodyPosture, StoredValuesWaitForActivation) {
  BodyPosture posture = DefaultMotion();
  posture.SetProfileType(4);
  posture.SetPhaseOffset(1.5707963267948966);
  posture.SetTranslationAmplitude(0, -10, 0);
  posture.SetCyclePhase(0.0);
  posture.Update();
  EXPECT_EQ(posture.ActiveProfileType(), 0);
  EXPECT_EQ(posture.Translation()[1], -35.0);
  posture.ActivateProfileType();
  posture.ActivatePhaseOffset();
  posture.ActivateAmplitudes();
  posture.SetCyclePhase(0.0);  // the offset is added here
  posture.Update();
  EXPECT_EQ(posture.Translation()[1], 0.0);  // type 4 has no lateral motion
  EXPECT_EQ(posture.Translation()[2], 0.0);  // amplitude now 0
  // The phase is now 0 + pi/2 and type 4 rolls with sin of twice that, hence sin(pi).
  EXPECT_NEAR(posture.Rotation()[2], 0.17453289 * std::sin(3.141592653589793), kTolerance);
}

// A body tilted by t lowers by |t| * 50 / 3.141592, shifts against the tilt by t times its height
// and rotates back by t.
TEST(BodyPosture, CompensatesTheTiltOfGravity) {
  const double t = 0.2;
  // For t = 0.2 this is -3.183, and the shift uses the lowered height: -0.2 * (110 - 3.183) =
  // -21.36. The short constant must stay, since full pi differs by 2e-7 relative, too much for
  // EXPECT_DOUBLE_EQ.
  const double lowered = -t * 50 / 3.141592;
  {
    BodyPosture posture;
    posture.SetBodyHeight(110);
    posture.SetGravityVector(-std::cos(t), 0, std::sin(t));
    posture.Update();
    EXPECT_DOUBLE_EQ(posture.PitchTilt(), t);
    EXPECT_EQ(posture.RollTilt(), 0.0);
    EXPECT_DOUBLE_EQ(posture.Translation()[0], lowered);
    EXPECT_EQ(posture.Translation()[1], 0.0);
    EXPECT_DOUBLE_EQ(posture.Translation()[2], -t * (110 + lowered));
    EXPECT_DOUBLE_EQ(posture.Rotation()[1], -t);
  }
  {
    BodyPosture posture;
    posture.SetBodyHeight(110);
    posture.SetGravityVector(-std::cos(t), std::sin(t), 0);
    posture.Update();
    EXPECT_DOUBLE_EQ(posture.RollTilt(), t);
    EXPECT_DOUBLE_EQ(posture.Translation()[1], -t * (110 + lowered));
    // Positive, unlike the pitch case, where axis 1 turns by -t.
    EXPECT_DOUBLE_EQ(posture.Rotation()[2], t);
  }
  {
    BodyPosture level;
    level.SetBodyHeight(110);
    level.Update();  // the default gravity (-1, 0, 0) is vertical
    EXPECT_EQ(level.PitchTilt(), 0.0);
    EXPECT_EQ(level.Translation()[0], 0.0);
  }
}

}  // namespace
