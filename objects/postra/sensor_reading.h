// What POSTRA takes from one sensor frame: the frame numbers, the measured angles of its 18 joints
// (the oldest sample of the frame) and the three accelerations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/postra/key_frame.h"

namespace postra {

struct SensorReading {
  int32_t frameNumber;  // of item 0's first sample
  int32_t frameCount;   // samples in item 0
  int32_t angle[kNumJoints];
  int32_t accel[3];
};

// Reads a sensor-frame vector of size bytes at base for the robot model. Returns false, reading
// nothing, when the vector is not a sensor frame or any item it needs lies outside the region.
bool ReadSensorFrame(const void* base, size_t size, int32_t model, SensorReading* out);

}  // namespace postra
