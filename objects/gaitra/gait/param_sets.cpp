/*
 * Holds the built-in gait presets, copies them into the engine's parameter slots and checks sets
 * that come from outside. A preset is a compact row of front and rear values; Fill expands it to
 * per-leg values, and LoadGaitPresets finds the target slot through ParamSlotOfIndex, so presets
 * and index lookups share one mapping. The tables are constant and the functions keep no state
 * between calls. ParamSetIsUsable only reads its set and corrects nothing in it.
 */
#include "objects/gaitra/gait/param_sets.h"

#include <cmath>

namespace {

// Indexed by set index; entry 0 is never read, because ParamSlotOfIndex turns 0 away first. The
// order is not plain: index 2 lies in slot 2 but index 3 in slot 1, and index 10 in slot 10 but
// index 11 in slot 9. Index 15 shares slot 7 with index 8, so both name the same set.
constexpr int32_t kSlotOfIndex[16] = {
    kFallbackParamSlot, 0, 2, 1, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 7};

struct Gains {
  // The gain of term t (0 for P, 1 for I, 2 for D) and joint j is entry 3 * t + j; the D gain of
  // joint 1 is entry 7, which is 6 in kGainsA.
  uint8_t pid[9];
};
// P of joints 0-2, I of joints 0-2, D of joints 0-2.
constexpr Gains kGainsA = {{22, 20, 35, 4, 4, 4, 8, 6, 5}};
constexpr Gains kGainsB = {{22, 20, 35, 4, 4, 5, 8, 6, 6}};
constexpr Gains kGainsDefault = {{32, 32, 32, 1, 1, 1, 128, 128, 128}};

// One preset. Front values apply to legs 0 and 1, rear values to legs 2 and 3; legs 1 and 3 take
// the negated lateral coordinate; every neutral point's vertical coordinate is 0.
struct Preset {
  int32_t index;
  float phaseOffset[4];
  int32_t swingFront, swingRear;
  // In the same unit as the swing times, and longer than either of them: in set 1 a swing of 600
  // takes a quarter of the 2400 cycle.
  int32_t cyclePeriod;
  int32_t transitionTime;
  float lateralFront, lateralRear;
  float longitudinalFront, longitudinalRear;
  float stepFront, stepRear;
  float translationOffset[3];
  float heightVector[3];
  float rotationOffset1;  // about axis 1; axes 0 and 2 are 0
  float motionTranslation[3];
  float motionRotation[3];
  int32_t motionProfile;
  float motionPhase;
  Gains swingGains, stanceGains;
};

// clang-format off
// In the order the fillers run: sets 1 to 9, then 11 to 14.
constexpr Preset kPresets[] = {
    {1, {0.0f, 0.5f, 0.75f, 0.25f}, 600, 600, 2400, 500, 56.0f, 56.0f, 75.0f, -95.0f, 35.0f, 35.0f,
     {0.0f, 0.0f, 0.0f}, {130.0f, 0.0f, 0.0f}, -0.052359868f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     0, 0.0f, kGainsA, kGainsA},
    {2, {0.0f, 0.75f, 0.25f, 0.5f}, 450, 450, 1800, 1000, 64.0f, 64.0f, 75.0f, -75.0f, 35.0f, 35.0f,
     {0.0f, 0.0f, 0.0f}, {120.0f, 0.0f, 0.0f}, 0.0f, {0.0f, -15.0f, -15.0f}, {0.0f, 0.0f, 0.0f},
     -1, 0.0f, kGainsA, kGainsA},
    {3, {0.0f, 0.25f, 0.75f, 0.5f}, 450, 450, 1800, 1000, 64.0f, 64.0f, 75.0f, -75.0f, 35.0f, 35.0f,
     {0.0f, 0.0f, 0.0f}, {120.0f, 0.0f, 0.0f}, 0.0f, {0.0f, -15.0f, -15.0f}, {0.0f, 0.0f, 0.0f},
     1, 0.0f, kGainsA, kGainsA},
    {4, {0.0f, 0.0f, 0.5f, 0.5f}, 256, 256, 512, 1000, 61.0f, 61.0f, 64.2f, -89.2f, 25.0f, 25.0f,
     {0.0f, 0.0f, 0.0f}, {115.0f, 0.0f, 0.0f}, -0.104719736f, {0.0f, -35.0f, -25.0f},
     {0.0f, 0.0f, 0.17453289f}, 4, 0.0f, kGainsDefault, kGainsDefault},
    {5, {0.0f, 0.5f, 0.75f, 0.25f}, 700, 600, 2400, 1000, 58.0f, 58.0f, 70.0f, -70.0f, 40.0f, 40.0f,
     {0.0f, 0.0f, 0.0f}, {110.0f, 0.0f, 0.0f}, 0.052359868f, {0.0f, -35.0f, -25.0f},
     {0.0f, 0.0f, 0.0f}, 0, 0.0f, kGainsDefault, kGainsDefault},
    {6, {0.0f, 0.5f, 0.75f, 0.25f}, 800, 800, 3200, 1000, 58.0f, 58.0f, 79.2f, -59.2f, 25.0f, 25.0f,
     {0.0f, 0.0f, 0.0f}, {115.0f, 0.0f, 0.0f}, 0.0f, {0.0f, -30.0f, -15.0f},
     {0.0f, 0.0f, 0.17453289f}, 0, 0.0f, kGainsA, kGainsA},
    {7, {0.0f, 0.5f, 0.75f, 0.25f}, 600, 500, 2200, 1000, 58.0f, 58.0f, 87.0f, -65.0f, 35.0f, 35.0f,
     {0.0f, 0.0f, 0.0f}, {116.0f, 0.0f, 0.0f}, 0.0f, {0.0f, -25.0f, -10.0f},
     {0.0f, 0.0f, 0.087266445f}, 0, 0.0f, kGainsA, kGainsA},
    {8, {0.0f, 0.5f, 0.75f, 0.25f}, 384, 384, 1536, 1000, 58.0f, 58.0f, 79.2f, -84.2f, 25.0f, 25.0f,
     {0.0f, 0.0f, 0.0f}, {125.0f, 0.0f, 0.0f}, 0.0f, {0.0f, -25.0f, -20.0f},
     {0.0f, 0.0f, 0.17453289f}, 0, 0.0f, kGainsA, kGainsA},
    {9, {0.0f, 0.5f, 0.65f, 0.15f}, 280, 280, 800, 2000, 59.0f, 61.0f, 84.2f, -69.2f, 35.0f, 35.0f,
     {0.0f, 0.0f, 0.0f}, {120.0f, 0.0f, 0.0f}, 0.087266445f, {0.0f, -15.0f, 0.0f},
     {0.0f, 0.0f, 0.0f}, 0, 0.0f, kGainsA, kGainsA},
    {11, {0.0f, 0.5f, 0.5f, 0.0f}, 350, 350, 700, 815, 70.5f, 70.5f, 98.4f, -79.2f, 45.3f, 34.6f,
     {115.3f, 0.0f, 0.0f}, {113.9f, 0.0f, 0.8f}, -0.026179934f, {2.6f, 12.0f, -2.4f},
     {0.10297441f, -0.057595853f, 0.0f}, 3, 0.19547683f, kGainsA, kGainsB},
    {12, {0.0f, 0.5f, 0.75f, 0.25f}, 720, 720, 2880, 1000, 71.0f, 71.0f, 79.2f, -59.2f, 45.0f, 45.0f,
     {0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, -0.087266445f, {0.0f, -25.0f, -20.0f},
     {0.0f, 0.0f, 0.26179934f}, 0, 0.0f, kGainsA, kGainsA},
    {13, {0.0f, 0.5f, 0.75f, 0.25f}, 1200, 1200, 2800, 1000, 66.0f, 66.0f, 85.0f, -85.0f, 35.0f, 35.0f,
     {0.0f, 0.0f, 0.0f}, {130.0f, 0.0f, 0.0f}, 0.0f, {0.0f, -20.0f, -15.0f}, {0.0f, 0.0f, 0.0f},
     0, 0.0f, kGainsA, kGainsA},
    {14, {0.0f, 0.5f, 0.75f, 0.25f}, 400, 400, 1500, 1000, 66.0f, 86.0f, 105.0f, -95.0f, 15.0f, 15.0f,
     {0.0f, 0.0f, 0.0f}, {80.0f, 0.0f, 0.0f}, -0.052359868f, {0.0f, -35.0f, -15.0f},
     {0.0f, 0.0f, 0.17453289f}, 0, 0.0f, kGainsA, kGainsA},
};
// clang-format on

void Fill(LocomoParamStruct& set, const Preset& p) {
  // For set 11, leg 3 takes the rear values with side -1: neutral point (0, -70.5, -79.2) and step
  // height 34.6.
  for (int leg = 0; leg < 4; ++leg) {
    const bool front = leg < 2;
    const float side = (leg % 2 == 0) ? 1.0f : -1.0f;
    set.phaseOffset[leg] = p.phaseOffset[leg];
    set.swingTime[leg] = front ? p.swingFront : p.swingRear;
    set.neutralPoint[leg][0] = 0.0f;
    set.neutralPoint[leg][1] = side * (front ? p.lateralFront : p.lateralRear);
    set.neutralPoint[leg][2] = front ? p.longitudinalFront : p.longitudinalRear;
    set.stepHeight[leg] = front ? p.stepFront : p.stepRear;
  }
  // The walk speed, direction and turn fields are not written by Fill, so they keep what the slot
  // held before.
  set.cyclePeriod = p.cyclePeriod;
  set.transitionTime = p.transitionTime;
  for (int axis = 0; axis < 3; ++axis) {
    set.translationOffset[axis] = p.translationOffset[axis];
    set.heightVector[axis] = p.heightVector[axis];
    set.rotationOffset[axis] = (axis == 1) ? p.rotationOffset1 : 0.0f;
    set.motionTranslation[axis] = p.motionTranslation[axis];
    set.motionRotation[axis] = p.motionRotation[axis];
  }
  set.motionProfile = p.motionProfile;
  set.motionPhase = p.motionPhase;
  for (int i = 0; i < 9; ++i) {
    set.swingGains[i] = p.swingGains.pid[i];
    set.stanceGains[i] = p.stanceGains.pid[i];
  }
}

bool AllFinite(const float* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

}  // namespace

int32_t ParamSlotOfIndex(int32_t index, int32_t* slot) {
  // The slot is written on both paths, so a caller that ignores the result still gets an index
  // inside the slot array.
  if (index < 1 || index > 15) {
    *slot = kFallbackParamSlot;
    return 0;
  }
  *slot = kSlotOfIndex[index];
  return 1;
}

void LoadGaitPresets(LocomoParamStruct (&slots)[kParamSlotCount]) {
  for (const Preset& preset : kPresets) {
    int32_t slot = 0;
    // The result can be ignored: the preset indexes all lie in 1 to 14, and no two of them map to
    // one slot, so no preset overwrites another.
    ParamSlotOfIndex(preset.index, &slot);
    Fill(slots[slot], preset);
  }
}

bool ParamSetIsUsable(const LocomoParamStruct& set) {
  const float walk[5] = {set.walkSpeed, set.walkDirection, set.turnRate, set.turnCentreLateral,
                         set.turnCentreLongitudinal};
  // Must come before the range checks: a NaN compares false with everything, so a NaN phase offset
  // would pass both of its comparisons below.
  bool finite = AllFinite(walk, 5) && AllFinite(set.phaseOffset, 4) &&
                AllFinite(set.stepHeight, 4) && AllFinite(set.translationOffset, 3) &&
                AllFinite(set.heightVector, 3) && AllFinite(set.rotationOffset, 3) &&
                AllFinite(set.motionTranslation, 3) && AllFinite(set.motionRotation, 3) &&
                std::isfinite(set.motionPhase);
  for (int leg = 0; leg < 4; ++leg) finite = finite && AllFinite(set.neutralPoint[leg], 3);
  if (!finite) return false;
  if (set.cyclePeriod < 1 || set.cyclePeriod > kMaxCyclePeriod) return false;
  for (int leg = 0; leg < 4; ++leg) {
    if (set.phaseOffset[leg] < 0.0f || set.phaseOffset[leg] >= 1.0f) return false;
    // A swing of at least 1 that is shorter than the period needs a period of 2 or more, so a set
    // with period 1 is refused here.
    if (set.swingTime[leg] < 1 || set.swingTime[leg] >= set.cyclePeriod) return false;
  }
  return set.motionProfile >= -1 && set.motionProfile <= 4;
}
