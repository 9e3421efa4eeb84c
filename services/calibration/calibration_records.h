// Calibration records of the virtual robot's calibration controls (velor::kCalibrateLinear1,
// kCalibrateLinear2, kCalibrateLinear1P4), carried in the control data area. One definition, used
// by the calibration functions and by the simulated robot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace calibration {

// One point (value x, signal s) of a calibration.
struct PointRecord {
  int32_t x = 0;
  uint16_t s = 0;
  uint8_t pad[10] = {};
};
static_assert(sizeof(PointRecord) == 16);
static_assert(offsetof(PointRecord, x) == 0 && offsetof(PointRecord, s) == 4 &&
              offsetof(PointRecord, pad) == 6);

// A line through one point with a slope, between two limits.
struct Linear1Record {
  double slope = 0;
  int32_t primitiveID = 0;
  PointRecord point;
  int32_t xmin = 0;
  int32_t xmax = 0;
  uint8_t pad[4] = {};
};
static_assert(sizeof(Linear1Record) == 40);
static_assert(offsetof(Linear1Record, slope) == 0 && offsetof(Linear1Record, primitiveID) == 8 &&
              offsetof(Linear1Record, point) == 12 && offsetof(Linear1Record, xmin) == 28 &&
              offsetof(Linear1Record, xmax) == 32 && offsetof(Linear1Record, pad) == 36);

// A line through two points, between two limits.
struct Linear2Record {
  int32_t primitiveID = 0;
  PointRecord point[2];
  int32_t xmin = 0;
  int32_t xmax = 0;
};
static_assert(sizeof(Linear2Record) == 44);
static_assert(offsetof(Linear2Record, primitiveID) == 0 && offsetof(Linear2Record, point) == 4 &&
              offsetof(Linear2Record, xmin) == 36 && offsetof(Linear2Record, xmax) == 40);

// A line through the first point with a slope, and four further points of a polyline.
struct Linear1P4Record {
  double slope = 0;
  int32_t primitiveID = 0;
  PointRecord point[5];
  int32_t xmin = 0;
  int32_t xmax = 0;
  uint8_t pad[4] = {};
};
static_assert(sizeof(Linear1P4Record) == 104);
static_assert(offsetof(Linear1P4Record, slope) == 0 &&
              offsetof(Linear1P4Record, primitiveID) == 8 &&
              offsetof(Linear1P4Record, point) == 12 && offsetof(Linear1P4Record, xmin) == 92 &&
              offsetof(Linear1P4Record, xmax) == 96 && offsetof(Linear1P4Record, pad) == 100);

}  // namespace calibration
