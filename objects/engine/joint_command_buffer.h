// JointCommandBuffer: one joint command vector in shared memory for a fixed list of joints.
//
// It makes the vector, binds each joint slot to a joint primitive of the virtual robot, takes joint
// angles frame by frame and hands the filled vector to an Effector subject. Gains are sent to the
// platform only when they differ from what the platform has in force (JointGainMirror).
//
// Ownership: the buffer owns its vector's region (one reference) for the life of the engine; the
// Effector subject takes one reference per observer when the vector is sent, and the platform
// hands it back after playing. The buffer is free to be filled again when only its own reference
// is left.
#pragma once

#include <cstdint>

#include "objects/engine/joint_gain_mirror.h"
#include "runtime/types.h"

class OSubject;
class RCRegion;
struct VectorItemInfo;

class JointCommandBuffer {
 public:
  // Every gain change goes out with these shifts.
  static constexpr uint16_t kShiftP = 14;
  static constexpr uint16_t kShiftI = 2;
  static constexpr uint16_t kShiftD = 15;
  static constexpr int32_t kDefaultMaxFrames = 16;

  // gains: the mirror shared with the engine's other buffer; null gives the buffer its own.
  explicit JointCommandBuffer(JointGainMirror* gains = nullptr);
  JointCommandBuffer(const JointCommandBuffer&) = delete;
  JointCommandBuffer& operator=(const JointCommandBuffer&) = delete;

  // Makes the vector for numJoints joints; maxFrames falls to frames (never rises). When the
  // vector cannot be made the status is returned and the buffer stays without joints.
  [[nodiscard]] OStatus Allocate(int32_t numJoints, int32_t frames);
  void Free();

  [[nodiscard]] OStatus OpenJoint(int32_t joint, const char* locator);
  [[nodiscard]] OStatus OpenJoint(int32_t joint, const char* locator, int32_t frames);

  void SetJointValue(int32_t joint, int32_t frame, int32_t angle);
  void SetJointValue(int32_t joint, int32_t frame, int32_t angle, uint8_t p, uint8_t i, uint8_t d);
  [[nodiscard]] OStatus SetGain(int32_t joint, uint16_t p, uint16_t i, uint16_t d, uint16_t shiftP,
                                uint16_t shiftI, uint16_t shiftD);
  void SetFrameCount(int32_t count);
  [[nodiscard]] OStatus Send(OSubject* subject);

  int32_t MaxFrames() const { return maxFrames_; }
  int32_t NumJoints() const { return numJoints_; }
  int32_t PrimitiveID(int32_t joint) const;
  // Only the buffer itself holds the vector: it may be filled.
  bool IsFree() const;
  RCRegion* Region() const { return region_; }
  JointGainMirror& Gains() { return *gains_; }

 private:
  VectorItemInfo* Item(int32_t joint) const;

  int32_t numJoints_ = 0;
  int32_t maxFrames_ = kDefaultMaxFrames;
  RCRegion* region_ = nullptr;
  JointGainMirror ownGains_;
  JointGainMirror* gains_;
};
