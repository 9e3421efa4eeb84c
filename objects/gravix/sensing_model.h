// The robot models the sensing objects (Gravix and Rangix) tell apart, from the first 8 bytes of
// the robot design string; they choose the sensor-frame items by it.
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr int32_t kSensingModelOther = 0;
inline constexpr int32_t kSensingModelQbx110 = 1;
inline constexpr int32_t kSensingModelQbx120 = 2;

inline int32_t SensingModelOf(const char* design) {
  if (std::memcmp(design, "QBX-110", 8) == 0) return kSensingModelQbx110;
  if (std::memcmp(design, "QBX-120", 8) == 0) return kSensingModelQbx120;
  return kSensingModelOther;
}
