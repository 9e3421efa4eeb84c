// TRAKTA: the head tracking engine. Moves the head joints j1, j2 and j3 through its nineteen head
// motions and tracks a colour blob (Chromix results) or detected motion with the head.
//
// Services:
//   publishes "TRAKTA.Effector.OCommandVectorData.S"  joint command frames of the three head joints
//             "TRAKTA.Results.KinexMessage.S"         Complete / Incomplete of each command
//             "TRAKTA.Register.KinexMessage.S"        its nineteen motions, two batches, to Kinex
//   consumes  "TRAKTA.Cntrl.KinexMessage.O"           StartMotion commands from Kinex
//             "TRAKTA.Sensor.OSensorFrameVectorData.O" sensor frames: measured head angles
//             "TRAKTA.Image.CdtResults.O"             colour results of one Chromix channel
//             "TRAKTA.Image.MDTData.O"                motion detection results from a client
//
// Per sensor frame: records the measured head angles of every 8-ms sample. Per colour or motion
// result: records the target offset. Per returned command vector (8 ms): while a motion runs, one
// frame of the three joints goes into each free buffer and out on the Effector; when the motion
// ends the result goes to Kinex.
//
// Buffers: TRAKTA owns two command vectors (one 8-ms frame each) for its whole life and fills one
// only while it holds the sole reference. Received regions belong to the observers and are given
// back with the next ready.
#pragma once

#include <cstdint>

#include "objects/engine/engine_skeleton.h"
#include "objects/engine/joint_command_buffer.h"
#include "objects/kinex/kinex_message.h"
#include "objects/trakta/head_motion.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"
#include "services/vectors/sensor_frame_view.h"

class TRAKTA : public motion_engine::MotionEngine<TRAKTA> {
 public:
  static constexpr int32_t kBodyMask = HeadMask;
  static constexpr const char* kServiceName = "TRAKTA";
  static constexpr const char* kDoInitError = " ---- Error! TRAKTA::DoInit()";
  static constexpr const char* kReceiveCntrlError = " ---- Error! TRAKTA::ReceiveCntrl()";

  static constexpr int32_t kImageCdtConnect = 14, kImageCdtNotify = 15;
  static constexpr int32_t kImageMdtConnect = 16, kImageMdtNotify = 17;

  // Buffer joints: 0 j2, 1 j1, 2 j3.
  static constexpr int32_t kJointJ2 = 0, kJointJ1 = 1, kJointJ3 = 2;

  TRAKTA() = default;
  ~TRAKTA() override = default;

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent& event) override;

  int ReceiveCntrl(void* message);
  int ReceiveSensor(void* message);
  int ReceiveCdtResults(void* message);
  int ReceiveMDTData(void* message);

  // The frames of the running motion for the engine base's GenerateFrames.
  int32_t FillFrames(JointCommandBuffer& b, int32_t maxFrames);
  void RegisterMotions();
  // Index of the sensor-frame item that carries the primitive, or -1 (logged).
  static int32_t LookUpPrimitive(const SensorFrameView& frame, int32_t primitiveID);

  // Hooks of the command handler's common frame.
  bool StartMotion(const KinexMessage& command);
  void StopMotion() { head.Stop(busy); }
  void LogUnknownMotion(const char* name);

  // A command's head block: duration and target of the motion (HeadMotion::SetHeadTarget), the
  // block kept in the result's customBlock.
  void SetHeadTarget(const uint8_t (&customBlock)[kCustomBlockSize]);
  // Tracking offsets from the newest colour or motion result, matched with the head angles of the
  // frame in which the image was taken.
  void ComputeColourTarget() { head.ComputeColourTarget(); }
  void ComputeMotionTarget() { head.ComputeMotionTarget(); }

  // Process-wide: StartMotion-registration batches sent, and the sensor items of j1, j2, j3.
  static int32_t registrationCount;
  static int32_t jointItem[3];

  HeadMotion head;  // histories, targets, the running motion and its angles
  OObserver ImageCdt, ImageMdt;

 private:
  void RecordHeadSamples(const SensorFrameView& frame);
};
