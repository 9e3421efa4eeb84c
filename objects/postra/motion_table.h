// The motions POSTRA knows: the names Kinex sends in StartMotion, the registrations it offers,
// and the posture parameters echoed in its results.
#pragma once

#include <cstdint>

namespace postra {

// Motion indices; 4 is not used.
inline constexpr int32_t kNToStand = 0;
inline constexpr int32_t kNToSit = 1;
inline constexpr int32_t kNToSleep = 2;
inline constexpr int32_t kNToPStation = 3;
inline constexpr int32_t kPSToStation = 5;
inline constexpr int32_t kNToFD = 6;
inline constexpr int32_t kReactiveGU = 7;

struct MotionEntry {
  const char* name;
  int32_t motionIndex;
  int32_t toParam[3];
};

struct Registration {
  const char* name;
  const char* from;
  const char* to;
  int32_t toParam[3];
};

inline constexpr int32_t kUnspecified = INT32_MIN;  // 0x80000000: a parameter left open

// Looked up in this order; "NToStand" is accepted although it is not registered.
inline constexpr MotionEntry kMotions[] = {
    {"ReactiveGU", kReactiveGU, {0, 0, 0}},
    {"NToStand", kNToStand, {0, 0, 0}},
    {"NToSit", kNToSit, {558505, 0, 0}},
    {"NToSleep", kNToSleep, {0, 0, 0}},
    {"NToPStation", kNToPStation, {261799, 0, 0}},
    {"PSToStation", kPSToStation, {261799, 0, 0}},
    {"NToFD", kNToFD, {kUnspecified, kUnspecified, kUnspecified}},
};

// Sent in one batch, in this order; the last row closes the registration.
inline constexpr Registration kRegistrations[] = {
    {"NToSleep", "oNeutral", "oSleeping", {0, 0, 0}},
    {"NToSit", "oNeutral", "oSitting", {558505, 0, 0}},
    {"NToPStation", "oNeutral", "oPStation", {261799, 0, 0}},
    {"PSToStation", "oPStation", "oStation", {261799, 0, 0}},
    {"ReactiveGU", "oFallDown", "oStanding", {0, 0, 0}},
    {"NToFD", "oNeutral", "oFallDown", {kUnspecified, kUnspecified, kUnspecified}},
};

// The motion of a StartMotion name (exact match, at most 33 bytes read), or null.
const MotionEntry* FindMotion(const char* name);

}  // namespace postra
