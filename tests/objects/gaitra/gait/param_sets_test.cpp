/*
 * Checks which slot an index selects, what values the presets put in the slots, and which sets the
 * usability check refuses. The preset tests reach a set through SetOfIndex, which fills the shared
 * slots on its first call and then uses the same index mapping that has its own test here. The
 * refusal cases work on local default sets instead, so their changes never reach the shared slots.
 */
#include "objects/gaitra/gait/param_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Holds default sets until SetOfIndex first runs, so a test has to go through that function
// instead of reading a slot directly. Nothing here writes to the slots after the load, so the
// tests can run in any order.
LocomoParamStruct gSlots[kParamSlotCount];

const LocomoParamStruct& SetOfIndex(int32_t index) {
  static bool loaded = false;
  if (!loaded) {
    LoadGaitPresets(gSlots);
    loaded = true;
  }
  // A slot is not simply the index minus one: 2 goes to slot 2 and 3 to slot 1, and 10 and 11 are
  // crossed in the same way. The -1 is no valid subscript, so the return below relies on
  // ParamSlotOfIndex storing a slot even for an index it does not know.
  int32_t slot = -1;
  ParamSlotOfIndex(index, &slot);
  return gSlots[slot];
}

// The result tells a known index (1) from an unknown one (0), but a slot is stored either way.
// Index 15 shares slot 7 with index 8 and still counts as known, while 0, 16 and both int32_t
// limits get slot 7 with result 0.
TEST(ParamSlotOfIndex, MapsEveryIndexAndFallsBackToSetEight) {
  struct Case {
    int32_t index, slot, result;
  };
  // clang-format off
  const Case kCases[] = {
      {1, 0, 1},  {2, 2, 1},   {3, 1, 1},   {4, 3, 1},   {5, 4, 1},   {6, 5, 1},   {7, 6, 1},
      {8, 7, 1},  {9, 8, 1},   {10, 10, 1}, {11, 9, 1},  {12, 11, 1}, {13, 12, 1}, {14, 13, 1},
      {15, 7, 1}, {0, 7, 0},   {16, 7, 0},  {-1, 7, 0},  {std::numeric_limits<int32_t>::min(), 7, 0},
      {std::numeric_limits<int32_t>::max(), 7, 0},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    // No row expects -1, so a call that leaves the slot unwritten fails the comparison below.
    int32_t slot = -1;
    EXPECT_EQ(ParamSlotOfIndex(c.index, &slot), c.result);
    EXPECT_EQ(slot, c.slot);
  }
}

// The scalar columns of every preset, legs 0 (front) and 2 (rear) for the per-leg values.
TEST(LoadGaitPresets, FillsEverySetWithItsPreset) {
  struct Case {
    int32_t index;
    float offsets[4];
    int32_t swingFront, swingRear, period, transition;
    float lateralFront, lateralRear, longFront, longRear, stepFront, stepRear, height, pitch;
    int32_t profile;
  };
  // clang-format off
  const Case kCases[] = {
      {1, {0, .5f, .75f, .25f}, 600, 600, 2400, 500, 56, 56, 75, -95, 35, 35, 130, -0.052359868f, 0},
      {2, {0, .75f, .25f, .5f}, 450, 450, 1800, 1000, 64, 64, 75, -75, 35, 35, 120, 0, -1},
      {3, {0, .25f, .75f, .5f}, 450, 450, 1800, 1000, 64, 64, 75, -75, 35, 35, 120, 0, 1},
      {4, {0, 0, .5f, .5f}, 256, 256, 512, 1000, 61, 61, 64.2f, -89.2f, 25, 25, 115, -0.104719736f, 4},
      {5, {0, .5f, .75f, .25f}, 700, 600, 2400, 1000, 58, 58, 70, -70, 40, 40, 110, 0.052359868f, 0},
      {6, {0, .5f, .75f, .25f}, 800, 800, 3200, 1000, 58, 58, 79.2f, -59.2f, 25, 25, 115, 0, 0},
      {7, {0, .5f, .75f, .25f}, 600, 500, 2200, 1000, 58, 58, 87, -65, 35, 35, 116, 0, 0},
      {8, {0, .5f, .75f, .25f}, 384, 384, 1536, 1000, 58, 58, 79.2f, -84.2f, 25, 25, 125, 0, 0},
      {9, {0, .5f, .65f, .15f}, 280, 280, 800, 2000, 59, 61, 84.2f, -69.2f, 35, 35, 120, 0.087266445f, 0},
      {10, {0, .5f, .75f, .25f}, 500, 500, 2200, 2200, 61, 61, 85, -65, 35, 35, 110, -0.026179934f, 0},
      {11, {0, .5f, .5f, 0}, 350, 350, 700, 815, 70.5f, 70.5f, 98.4f, -79.2f, 45.3f, 34.6f, 113.9f,
       -0.026179934f, 3},
      {12, {0, .5f, .75f, .25f}, 720, 720, 2880, 1000, 71, 71, 79.2f, -59.2f, 45, 45, 100, -0.087266445f, 0},
      {13, {0, .5f, .75f, .25f}, 1200, 1200, 2800, 1000, 66, 66, 85, -85, 35, 35, 130, 0, 0},
      {14, {0, .5f, .75f, .25f}, 400, 400, 1500, 1000, 66, 86, 105, -95, 15, 15, 80, -0.052359868f, 0},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    const LocomoParamStruct& set = SetOfIndex(c.index);
    for (int leg = 0; leg < 4; ++leg) {
      const bool front = leg < 2;
      // Even legs have the positive lateral value and odd legs its mirror image. Set 14 has
      // lateralRear 86 and longRear -95, so its leg 3 must have the neutral point (0, -86, -95).
      const float side = leg % 2 == 0 ? 1.0f : -1.0f;
      // The floats are compared exactly. A value such as .65 in set 9 has no exact binary form and
      // matches only if the table and the preset round to the same float.
      EXPECT_EQ(set.phaseOffset[leg], c.offsets[leg]);
      EXPECT_EQ(set.swingTime[leg], front ? c.swingFront : c.swingRear);
      EXPECT_EQ(set.neutralPoint[leg][0], 0.0f);
      EXPECT_EQ(set.neutralPoint[leg][1], side * (front ? c.lateralFront : c.lateralRear));
      EXPECT_EQ(set.neutralPoint[leg][2], front ? c.longFront : c.longRear);
      EXPECT_EQ(set.stepHeight[leg], front ? c.stepFront : c.stepRear);
    }
    EXPECT_EQ(set.cyclePeriod, c.period);
    EXPECT_EQ(set.transitionTime, c.transition);
    EXPECT_EQ(set.heightVector[0], c.height);
    EXPECT_EQ(set.rotationOffset[0], 0.0f);
    EXPECT_EQ(set.rotationOffset[1], c.pitch);
    EXPECT_EQ(set.rotationOffset[2], 0.0f);
    EXPECT_EQ(set.motionProfile, c.profile);
    EXPECT_EQ(set.walkSpeed, 60.0f);  // the walk fields keep their defaults in the slots
  }
}

TEST(LoadGaitPresets, FillsTheBodyMotionOfTheSets) {
  struct Case {
    int32_t index;
    float translation[3], rotation[3];
  };
  const Case kCases[] = {
      {1, {0, 0, 0}, {0, 0, 0}},
      {2, {0, -15, -15}, {0, 0, 0}},
      {4, {0, -35, -25}, {0, 0, 0.17453289f}},
      {7, {0, -25, -10}, {0, 0, 0.087266445f}},
      {9, {0, -15, 0}, {0, 0, 0}},
      {11, {2.6f, 12, -2.4f}, {0.10297441f, -0.057595853f, 0}},
      {12, {0, -25, -20}, {0, 0, 0.26179934f}},
      {14, {0, -35, -15}, {0, 0, 0.17453289f}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    const LocomoParamStruct& set = SetOfIndex(c.index);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(set.motionTranslation[axis], c.translation[axis]);
      EXPECT_EQ(set.motionRotation[axis], c.rotation[axis]);
    }
  }
  // Set 11 also has values in fields that the tables do not cover, so these are checked one by
  // one.
  const LocomoParamStruct& eleven = SetOfIndex(11);
  EXPECT_EQ(eleven.translationOffset[0], 115.3f);
  EXPECT_EQ(eleven.heightVector[2], 0.8f);
  EXPECT_EQ(eleven.motionPhase, 0.19547683f);
}

TEST(LoadGaitPresets, GivesEachSetItsGainGroups) {
  // kB differs from kA in the sixth byte (5 for 4) and the ninth (6 for 5). Among the rows below,
  // only set 11 has different swing and stance groups, so it is the row that shows the two being
  // swapped.
  const uint8_t kA[9] = {22, 20, 35, 4, 4, 4, 8, 6, 5};
  const uint8_t kB[9] = {22, 20, 35, 4, 4, 5, 8, 6, 6};
  const uint8_t kDefault[9] = {32, 32, 32, 1, 1, 1, 128, 128, 128};
  struct Case {
    int32_t index;
    const uint8_t* swing;
    const uint8_t* stance;
  };
  const Case kCases[] = {{1, kA, kA},
                         {3, kA, kA},
                         {4, kDefault, kDefault},
                         {5, kDefault, kDefault},
                         {8, kA, kA},
                         {10, kDefault, kDefault},
                         {11, kA, kB},
                         {14, kA, kA}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.index);
    const LocomoParamStruct& set = SetOfIndex(c.index);
    // The expected group is only a pointer, so comparing it with == would compare addresses; the 9
    // is the length of one group in bytes.
    EXPECT_EQ(std::memcmp(set.swingGains, c.swing, 9), 0);
    EXPECT_EQ(std::memcmp(set.stanceGains, c.stance, 9), 0);
  }
}

// Comparing bytes is stricter than comparing fields: 0.0f and -0.0f would differ, and the two
// bytes after the gains have to match as well.
TEST(LoadGaitPresets, LeavesSetTenAsTheDefaults) {
  const LocomoParamStruct defaults;
  EXPECT_EQ(std::memcmp(&SetOfIndex(10), &defaults, sizeof defaults), 0);
}

TEST(ParamSetIsUsable, RefusesNonFiniteAndOutOfRangeValues) {
  // Every ordered comparison with NaN is false, so a range check that only asks whether a value is
  // below 0 or at least 1 would let it through. The phase offset row with NaN covers that case.
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  // Each row after the first changes one field of a default set, so a refusal can only come from
  // that field. The swing limit depends on the period: with the default 2200, a swing of 2199
  // passes and 2200 does not. A phase offset of 1 is already out of range, because it would be the
  // start of the next cycle.
  struct Case {
    const char* what;
    std::function<void(LocomoParamStruct&)> change;
    bool usable;
  };
  // clang-format off
  const Case kCases[] = {
      {"defaults", [](LocomoParamStruct&) {}, true},
      {"walk speed NaN", [&](LocomoParamStruct& s) { s.walkSpeed = kNaN; }, false},
      {"turn centre infinite", [&](LocomoParamStruct& s) { s.turnCentreLongitudinal = -kInf; }, false},
      {"neutral point NaN", [&](LocomoParamStruct& s) { s.neutralPoint[3][2] = kNaN; }, false},
      {"step height infinite", [&](LocomoParamStruct& s) { s.stepHeight[1] = kInf; }, false},
      {"height vector NaN", [&](LocomoParamStruct& s) { s.heightVector[0] = kNaN; }, false},
      {"rotation offset NaN", [&](LocomoParamStruct& s) { s.rotationOffset[2] = kNaN; }, false},
      {"motion rotation NaN", [&](LocomoParamStruct& s) { s.motionRotation[1] = kNaN; }, false},
      {"motion phase infinite", [&](LocomoParamStruct& s) { s.motionPhase = kInf; }, false},
      {"period 0", [](LocomoParamStruct& s) { s.cyclePeriod = 0; }, false},
      {"period 60000", [](LocomoParamStruct& s) { s.cyclePeriod = 60000; }, true},
      {"period 60001", [](LocomoParamStruct& s) { s.cyclePeriod = 60001; }, false},
      {"swing 0", [](LocomoParamStruct& s) { s.swingTime[2] = 0; }, false},
      {"swing one below the period", [](LocomoParamStruct& s) { s.swingTime[2] = 2199; }, true},
      {"swing as long as the period", [](LocomoParamStruct& s) { s.swingTime[2] = 2200; }, false},
      {"offset 1", [](LocomoParamStruct& s) { s.phaseOffset[1] = 1.0f; }, false},
      {"offset negative", [](LocomoParamStruct& s) { s.phaseOffset[0] = -0.01f; }, false},
      {"offset NaN", [&](LocomoParamStruct& s) { s.phaseOffset[3] = kNaN; }, false},
      {"profile -1", [](LocomoParamStruct& s) { s.motionProfile = -1; }, true},
      {"profile 5", [](LocomoParamStruct& s) { s.motionProfile = 5; }, false},
      {"profile -2", [](LocomoParamStruct& s) { s.motionProfile = -2; }, false},
      {"transition 0 (blended in one step)", [](LocomoParamStruct& s) { s.transitionTime = 0; }, true},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A fresh set for each row keeps one row's bad value from failing the rows after it.
    LocomoParamStruct set;
    c.change(set);
    EXPECT_EQ(ParamSetIsUsable(set), c.usable);
  }
}

// The limits of the check must leave room for the presets: profile 4 of set 4 lies just below the
// refused 5. Index 15 checks the set of index 8 a second time.
TEST(ParamSetIsUsable, AcceptsEveryPreset) {
  for (int32_t index = 1; index <= 15; ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(ParamSetIsUsable(SetOfIndex(index)));
  }
}

}  // namespace
