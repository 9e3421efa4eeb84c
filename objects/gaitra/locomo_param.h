// LocomoParamStruct: one complete gait, as the gait engine keeps it in its slots and as an outside
// client sends it to GAITRA on "GAITRA.CustomParam.LocomoParamStruct.O".
//
// 212 bytes, little-endian, no header. Floats are IEEE 754 single precision; the engine widens them
// to double when it reads them. The walk-command fields (offsets 0 to 16) are read only from a set
// received from outside; in the engine's slots they keep their defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct LocomoParamStruct {
  float walkSpeed = 60.0f;                            // mm/s
  float walkDirection = 0.0f;                         // rad, 0 straight ahead
  float turnRate = 0.0f;                              // rad/s
  float turnCentreLateral = 0.0f;                     // mm, axis 1
  float turnCentreLongitudinal = 0.0f;                // mm, axis 2
  float phaseOffset[4] = {0.0f, 0.5f, 0.75f, 0.25f};  // start of each leg's swing, cycle fraction
  int32_t swingTime[4] = {500, 500, 500, 500};        // ms
  int32_t cyclePeriod = 2200;                         // ms
  int32_t transitionTime = 2200;                      // ms of the step-vector blend
  float neutralPoint[4][3] = {{0.0f, 61.0f, 85.0f},   // mm, body frame, per leg
                              {0.0f, -61.0f, 85.0f},
                              {0.0f, 61.0f, -65.0f},
                              {0.0f, -61.0f, -65.0f}};
  float stepHeight[4] = {35.0f, 35.0f, 35.0f, 35.0f};     // mm, foot lift at mid-swing
  float translationOffset[3] = {0.0f, 0.0f, 0.0f};        // mm
  float heightVector[3] = {110.0f, 0.0f, 0.0f};           // mm; [0] is also the body height
  float rotationOffset[3] = {0.0f, -0.026179934f, 0.0f};  // rad
  float motionTranslation[3] = {0.0f, -35.0f, -20.0f};    // mm, periodic amplitudes
  float motionRotation[3] = {0.0f, 0.0f, 0.17453289f};    // rad, periodic amplitudes
  int32_t motionProfile = 0;                              // -1 to 4
  float motionPhase = 0.0f;                               // rad
  // P of joints 0, 1, 2, then I of joints 0, 1, 2, then D of joints 0, 1, 2.
  uint8_t swingGains[9] = {32, 32, 32, 1, 1, 1, 128, 128, 128};   // leg phase below pi
  uint8_t stanceGains[9] = {32, 32, 32, 1, 1, 1, 128, 128, 128};  // leg phase from pi on
  uint8_t padding[2] = {0, 0};
};

// Copied byte for byte out of and into shared regions.
static_assert(std::is_trivially_copyable_v<LocomoParamStruct>);
static_assert(std::is_standard_layout_v<LocomoParamStruct>);
static_assert(sizeof(LocomoParamStruct) == 212);
static_assert(offsetof(LocomoParamStruct, walkSpeed) == 0);
static_assert(offsetof(LocomoParamStruct, walkDirection) == 4);
static_assert(offsetof(LocomoParamStruct, turnRate) == 8);
static_assert(offsetof(LocomoParamStruct, turnCentreLateral) == 12);
static_assert(offsetof(LocomoParamStruct, turnCentreLongitudinal) == 16);
static_assert(offsetof(LocomoParamStruct, phaseOffset) == 20);
static_assert(offsetof(LocomoParamStruct, swingTime) == 36);
static_assert(offsetof(LocomoParamStruct, cyclePeriod) == 52);
static_assert(offsetof(LocomoParamStruct, transitionTime) == 56);
static_assert(offsetof(LocomoParamStruct, neutralPoint) == 60);
static_assert(offsetof(LocomoParamStruct, stepHeight) == 108);
static_assert(offsetof(LocomoParamStruct, translationOffset) == 124);
static_assert(offsetof(LocomoParamStruct, heightVector) == 136);
static_assert(offsetof(LocomoParamStruct, rotationOffset) == 148);
static_assert(offsetof(LocomoParamStruct, motionTranslation) == 160);
static_assert(offsetof(LocomoParamStruct, motionRotation) == 172);
static_assert(offsetof(LocomoParamStruct, motionProfile) == 184);
static_assert(offsetof(LocomoParamStruct, motionPhase) == 188);
static_assert(offsetof(LocomoParamStruct, swingGains) == 192);
static_assert(offsetof(LocomoParamStruct, stanceGains) == 201);
static_assert(offsetof(LocomoParamStruct, padding) == 210);
