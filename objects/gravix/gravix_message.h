// GravixsensorMessage: Gravix's record on its ControlE (state changes, touch and relayed-request
// events) and ControlC (every processed frame) services, sent by value in a region of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// State codes.
inline constexpr int32_t kGravixUnannounced = 0;    // a change that was not announced
inline constexpr int32_t kGravixNotClassified = 1;  // no attitude classified since start
inline constexpr int32_t kGravixAttitudeUp = 2;     // item 28 above 0.5 g
inline constexpr int32_t kGravixAttitudeBPos = 4;   // item 29 dominant, not negative
inline constexpr int32_t kGravixAttitudeBNeg = 8;   // item 29 dominant, negative
inline constexpr int32_t kGravixAttitudeDown = 16;  // item 28 below -0.7 g after an attitude
inline constexpr int32_t kGravixFall = 32;
inline constexpr int32_t kGravixRecovered = 64;
inline constexpr int32_t kGravixAttitudeCPos = 128;     // item 30 dominant, not negative
inline constexpr int32_t kGravixAttitudeCNeg = 0x4000;  // item 30 dominant, negative
inline constexpr int32_t kGravixTouch = 0x10000;
inline constexpr int32_t kGravixGainRequest8 = 0x20000;  // joint-gain request 8 relayed
inline constexpr int32_t kGravixGainRequestOther = 0x40000;
// Codes that make a state event on ControlE.
inline constexpr int32_t kGravixEventCodes = 0x51fe;

struct GravixsensorMessage {
  int32_t frame;  // frame number of the first sample of the sensor frame
  int32_t code;
  float acc[3];  // smoothed accelerations of items 30, 29, 28, in g
};
static_assert(sizeof(GravixsensorMessage) == 20);
static_assert(offsetof(GravixsensorMessage, code) == 4);
static_assert(offsetof(GravixsensorMessage, acc) == 8);
