// SWAYKA's tail motions: the command block that sets period and targets, and the two joint angles
// of each frame. Joint 0 swings sideways, joint 1 up and down; angles in microradians.
#pragma once

#include <cstdint>

#include "objects/kinex/kinex_message.h"

namespace swayka {

// Motion indices by name; the four "...ToStay" arcs from the body postures share index 2.
enum TailMotionIndex : int32_t {
  kNToHome = 0,
  kNToStay = 1,
  kHomeToStay = 2,
  kStayToHome = 3,
  kMoving = 4,
  kStayToSwing = 5,
  kSwingToStay = 6,
  kSwinging = 7,
  kStayToStand = 8,
  kStayToSit = 9,
  kStayToSleep = 10,
  kStayToStation = 11,
};

// Index of a motion name (exact match), -1 for a name SWAYKA does not know.
int32_t LookUpTailMotion(const char* name);

inline constexpr double kLimitJoint1 = 1047197.3333333333;  // 3.141592 × 1000000 / 3
inline constexpr double kLimitJoint0 = 523598.6666666666;   // 3.141592 × 1000000 / 6
inline constexpr int32_t kShortestPeriod = 32;              // ms
inline constexpr int32_t kBodyPostureReturn = 500;          // ms to return to 0 from "oStay"

// The state of the running tail motion.
struct TailMotion {
  int32_t period = 0;  // ms; 0 untimed
  int32_t timed = 0;
  int32_t motionIndex = 0;
  int32_t startAngle[2] = {0, 0};
  int32_t startFrame = 0;
  int32_t measuredAngle[2] = {0, 0};
  int32_t measuredFrame = 0;
  double amplitude1 = 0.0;
  double amplitude0 = 0.0;

  // Takes period and targets from a block addressed to SWAYKA (copying its words 0-3 into the
  // echo block); without one, the period of the last such block, kept in the echo block, is used.
  void SetSwingParameters(const uint8_t (&block)[kCustomBlockSize],
                          uint8_t (&echoBlock)[kCustomBlockSize]);

  // A command starts motion `index` from the measured tail; block is the command's block.
  void Start(int32_t index, const uint8_t (&block)[kCustomBlockSize],
             uint8_t (&echoBlock)[kCustomBlockSize]);

  // Milliseconds since the command started, as the sensor frames measure them.
  int32_t Elapsed() const { return (measuredFrame - startFrame) * 8; }
};

// One frame of the running motion.
struct TailFrame {
  bool write;        // false: the vector goes out with no frame
  int32_t angle[2];  // joints 0 and 1
  bool last;         // the motion ends with this frame
};
TailFrame NextTailFrame(const TailMotion& m);

}  // namespace swayka
