// Linear calibration: a signed 32-bit value x of one primitive of the virtual robot relates to a
// 10-bit signal s (0..1023) along a line or a polyline between two limits.
//
// The calibration functions send a calibration for one primitive to the virtual robot (a Control
// on VELOR::VRInstance(), no answer) and return the control's status: 0, the virtual robot's
// status, 2 when the Call fails, 6 when the virtual robot is missing.
//
// The calculation functions work on the caller's side. A signal is valid in 0..1023;
// kNoSignal (0xFFFF) stands for no valid signal. The output arrays hold 3 (CalculateLinear1),
// 4 (CalculateLinear2) or 7 (CalculateLinear1_p4) entries.
#pragma once

#include <cstdint>

#include "runtime/status.h"

namespace VELOR {

inline constexpr uint16_t kNoSignal = 0xFFFF;
inline constexpr uint16_t kMaxSignal = 1023;

// A point (x, s) of a calibration.
struct LinearPoint {
  int32_t x;
  uint16_t s;
};

[[nodiscard]] OStatus CalibrateLinear1(int32_t primitiveID, int32_t x0, uint16_t s0, double slope,
                                       int32_t xmin, int32_t xmax);
[[nodiscard]] OStatus CalibrateLinear2(int32_t primitiveID, int32_t x0, uint16_t s0, int32_t x1,
                                       uint16_t s1, int32_t xmin, int32_t xmax);
[[nodiscard]] OStatus CalibrateLinear1_p4(int32_t primitiveID, int32_t x0, uint16_t s0,
                                          double slope, const LinearPoint (&further)[4],
                                          int32_t xmin, int32_t xmax);

// The signal of x on the line through (x0, s0) with the slope, or kNoSignal outside 0..1023.
uint16_t CalculateSignal1(int32_t x0, uint16_t s0, double slope, int32_t x);
// The same on the line through two points; kNoSignal when x0 = x1.
uint16_t CalculateSignal2(int32_t x0, uint16_t s0, int32_t x1, uint16_t s1, int32_t x);

// The corner points of the line between the limits: (xmin, smin), (x0, s0) when it lies between
// them, (xmax, smax). A limit where the line is outside 0..1023 moves to where the line leaves
// that range. 24 when s0 is above 1023 (nothing written), else 0.
[[nodiscard]] OStatus CalculateLinear1(int32_t x0, uint16_t s0, double slope, int32_t xmin,
                                       int32_t xmax, int32_t* xs, uint16_t* ss, int* count);
// The same for the line through two points; the inner points keep the argument order. 24 when a
// signal is above 1023, 4 when x0 = x1 (nothing written), else 0.
[[nodiscard]] OStatus CalculateLinear2(int32_t x0, uint16_t s0, int32_t x1, uint16_t s1,
                                       int32_t xmin, int32_t xmax, int32_t* xs, uint16_t* ss,
                                       int* count);
// The polyline through the five points sorted by x: (xmin, smin), each point strictly between the
// limits whose signal is valid, (xmax, smax). A limit's signal comes from the segment of valid
// points around it, else from the line through (x0, s0) with the slope; the limits are not moved,
// so smin or smax is kNoSignal where that value is out of range. 24 when s0 is above 1023.
[[nodiscard]] OStatus CalculateLinear1_p4(int32_t x0, uint16_t s0, double slope,
                                          const LinearPoint (&further)[4], int32_t xmin,
                                          int32_t xmax, int32_t* xs, uint16_t* ss, int* count);

}  // namespace VELOR
