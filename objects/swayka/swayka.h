// SWAYKA: the tail swing engine. Holds the tail, brings it to its zero position (at once or over a
// time), moves it to a target, and swings it through one sine period; a command's block gives the
// period and the two targets or amplitudes. On a QBX-120 robot it registers nothing and stays
// inert.
//
// Services (none on a QBX-120):
//   publishes "SWAYKA.Effector.OCommandVectorData.S"   one frame of the 2 tail joints per vector
//             "SWAYKA.Results.KinexMessage.S"          Complete / Incomplete of each command
//             "SWAYKA.Register.KinexMessage.S"         its sixteen motions, two batches, to Kinex
//   consumes  "SWAYKA.Cntrl.KinexMessage.O"            StartMotion commands from Kinex
//             "SWAYKA.Sensor.OSensorFrameVectorData.O"  the measured tail angles and frame numbers
//
// Per sensor frame (32 ms): the measured tail angles and their frame number; the motions' time is
// measured by them. Per returned command vector (8 ms): while a motion runs, one frame of both
// tail joints goes into each free buffer and out on the Effector; its end goes to Kinex.
//
// Buffers: SWAYKA owns two command vectors (one frame each) for its whole life and fills one only
// while it holds the sole reference. Received regions belong to the observers and are given back
// with the next ready.
#pragma once

#include <cstdint>

#include "objects/engine/engine_skeleton.h"
#include "objects/engine/joint_command_buffer.h"
#include "objects/kinex/kinex_message.h"
#include "objects/swayka/tail_swing.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

class SWAYKA : public motion_engine::MotionEngine<SWAYKA> {
 public:
  static constexpr int32_t kBodyMask = TailMask;
  static constexpr const char* kServiceName = "SWAYKA";
  static constexpr const char* kDoInitError = " ---- Error! SWAYKA::DoInit()";
  static constexpr const char* kReceiveCntrlError = " ---- Error! SWAYKA::ReceiveCntrl()";
  // Its results carry engineEntry (-1, -1): Kinex knows a result's engine by the object that sent
  // it, not by that field.
  static constexpr bool kEchoesEngineEntry = false;

  static constexpr int32_t kNumJoints = 2;
  // Sensor-frame items of the two tail joints (QBX-110).
  static constexpr int32_t kTailItem[2] = {24, 25};

  SWAYKA() = default;
  ~SWAYKA() override = default;

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent& event) override;
  // The base's ReadyResults serves SWAYKA too: a QBX-120 SWAYKA never has a result pending.

  int ReceiveCntrl(void* message);
  int ReceiveSensor(void* message);

  void GenerateFrames();
  void RegisterMotions();

  bool StartMotion(const KinexMessage& command);
  // A command's block: period and targets of the running motion (TailMotion::SetSwingParameters),
  // the block kept in the result's customBlock.
  void SetSwingParameters(const uint8_t (&customBlock)[kCustomBlockSize]) {
    tail.SetSwingParameters(customBlock, echo.customBlock);
  }
  // A timed motion ends with its next frame.
  void StopMotion() {
    if (busy == Busy::kRunning && tail.timed == 1) tail.period = 0;
  }
  void LogUnknownMotion(const char*) { LogCntrl("  Motion Name is Unknown."); }

  swayka::TailMotion tail;  // period, timed, motion, start and measured angles, amplitudes
  int32_t model = 0;
  static inline int32_t registrationCount = 0;

 private:
  int32_t FillFrames(JointCommandBuffer& b, int32_t n);
};
