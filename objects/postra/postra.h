// POSTRA: the posture engine. Plays whole-body transitions as joint-angle key frames: lying down,
// sitting, entering the station with the legs limp, the transition into the fall-down posture, and
// getting up after a fall, with the get-up sequence chosen from the body's attitude.
//
// Services:
//   publishes "POSTRA.Effector.OCommandVectorData.S"  joint command frames for all 18 joints
//             "POSTRA.Results.KinexMessage.S"         Complete / Incomplete of each command
//             "POSTRA.Register.KinexMessage.S"        its six motions, one batch, to Kinex
//   consumes  "POSTRA.Cntrl.KinexMessage.O"           StartMotion commands from Kinex
//             "POSTRA.Sensor.OSensorFrameVectorData.O" sensor frames: measured angles,
//             accelerations
//
// Per sensor frame (32 ms): takes the measured pose and the accelerations, updates the attitude
// class; the first time the Effector has an observer ready, it holds the measured pose with zero
// gains. Per returned command vector (8 ms): while a motion runs, one frame of all 18 joints goes
// into each free buffer and out on the Effector; when the motion ends the result goes to Kinex.
//
// Fields: the engine's shared state comes from the skeleton; the key-frame tables (gainP, gainI,
// gainD, poseTable, getUpGroups), the running motion (phase, elapsed, motionIndex, getUpStep,
// getUpClass, getUpKeyFrame, currentPose) and the acceleration rings (accelIndex, accelRing,
// accelSum) are POSTRA's own through its bases. Two flags are process-wide: firstSensorFrame here
// and uprightSequence (key_frame_motion.h).
//
// Buffers: POSTRA owns two command vectors (one 8-ms frame each) for its whole life and fills one
// only while it holds the sole reference; the platform holds the other while it plays it. Received
// regions belong to the observers and are given back with the next ready.
#pragma once

#include <cstdint>

#include "objects/engine/engine_skeleton.h"
#include "objects/engine/joint_command_buffer.h"
#include "objects/kinex/kinex_message.h"
#include "objects/postra/attitude.h"
#include "objects/postra/key_frame.h"
#include "objects/postra/key_frame_data.h"
#include "objects/postra/key_frame_motion.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

namespace postra {
// True from load until the first sensor frame has held the measured pose. Process-wide: it belongs
// to the program, not to one object.
extern bool firstSensorFrame;
}  // namespace postra

// KeyFrameTables comes before KeyFrameMotion, which reads it.
class POSTRA : public motion_engine::MotionEngine<POSTRA>,
               public postra::KeyFrameTables,
               public postra::KeyFrameMotion,
               public postra::AccelerationRings {
 public:
  static constexpr int32_t kBodyMask = WholeBodyMask;
  static constexpr const char* kServiceName = "POSTRA";
  static constexpr const char* kDoInitError = " ---- Error! POSTRA::DoInit()";
  static constexpr const char* kReceiveCntrlError = " ---- Error! POSTRA::ReceiveCntrl()";

  POSTRA();
  ~POSTRA() override = default;

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent& event) override;

  int ReceiveCntrl(void* message);
  int ReceiveSensor(void* message);

  // The frames of the running motion for the engine base's GenerateFrames.
  int32_t FillFrames(JointCommandBuffer& b, int32_t maxFrames);
  void RegisterMotions();

  // Hooks of the command handler's common frame.
  bool StartMotion(const KinexMessage& command);
  void StopMotion() {}  // a running posture motion always plays to its end
  void LogUnknownMotion(const char*) { LogCntrl("  Motion Name is Unknown."); }

  int32_t attitudeClass = 0;        // recomputed at every sensor frame
  postra::KeyFrame measuredPose{};  // duration word: the sensor frame number
  int32_t model = 0;

 private:
  void HoldMeasuredPose();
};
