// GAITRA: the walking engine of the four legs. Stands the robot up from the neutral posture,
// starts, runs and stops the walk (in two walking postures, "oWalking" and "oWSuspend"), and kicks
// with a front leg, all through the gait engine, which it steps once per 8 ms frame.
//
// Services:
//   publishes "GAITRA.Effector.OCommandVectorData.S"   one frame of the 12 leg joints per vector
//             "GAITRA.Results.KinexMessage.S"          Complete / Incomplete of each command
//             "GAITRA.Register.KinexMessage.S"         its ten motions, one batch, to Kinex
//   consumes  "GAITRA.Cntrl.KinexMessage.O"            StartMotion commands from Kinex
//             "GAITRA.Sensor.OSensorFrameVectorData.O"  paw switches and frame numbers
//             "GAITRA.CustomParam.LocomoParamStruct.O"  a whole gait parameter set from outside
//
// Per sensor frame (32 ms): the paw switches are compared with the leg phases; at every wrap of the
// gait cycle the automatic gait level is re-evaluated. Per returned command vector (8 ms): while a
// motion runs, the frame maker of the motion state fills each free buffer with one frame and
// sends it; when the motion ends the result goes to Kinex.
//
// Buffers: GAITRA owns two command vectors (one frame each) for its whole life and fills one only
// while it holds the sole reference. Received regions belong to the observers and are given back
// with the next ready. The gait engine is made in DoInit and lives as long as the program.
#pragma once

#include <cstdint>

#include "objects/engine/engine_skeleton.h"
#include "objects/engine/joint_command_buffer.h"
#include "objects/gaitra/gait_level.h"
#include "objects/gaitra/leg_frames.h"
#include "objects/gaitra/locomo_param.h"
#include "objects/kinex/kinex_message.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

class GaitEngine;

class GAITRA2_S : public motion_engine::MotionEngine<GAITRA2_S> {
 public:
  static constexpr int32_t kBodyMask = LegsMask;
  static constexpr const char* kServiceName = "GAITRA";
  static constexpr const char* kDoInitError = " ---- Error! GAITRA2_S::DoInit()";
  static constexpr const char* kReceiveCntrlError = " ---- Error! GAITRA2_S::ReceiveCntrl()";

  static constexpr int32_t kCustomParamConnect = 14, kCustomParamNotify = 15;
  static constexpr int32_t kNumJoints = 12;

  GAITRA2_S();
  ~GAITRA2_S() override = default;

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent& event) override;

  int ReceiveCntrl(void* message);
  int ReceiveSensor(void* message);
  int ReceiveCustomParam(void* message);

  void ApplyCommandParam(const uint8_t (&block)[kCustomBlockSize]);
  void SetWalkType(int32_t w);

  void GenerateFrames();
  // The frame makers of the motion states: each fills command buffer 0 or 1 with at most n frames
  // of the running leg motion and returns the frames played (0 for another buffer index).
  int32_t MakeNToStandFrames(int32_t index, int32_t n);
  int32_t MakeStartWalkFrames(int32_t index, int32_t n);
  int32_t MakeStopWalkFrames(int32_t index, int32_t n);
  int32_t MakeWalkFrames(int32_t index, int32_t n);
  int32_t MakeWSWalkFrames(int32_t index, int32_t n);
  void RegisterMotions();

  // Hooks of the command handler's common frame.
  bool StartMotion(const KinexMessage& command);
  void StopMotion() {
    if (busy == Busy::kRunning) stepTarget = 1;
  }
  void LogUnknownMotion(const char* name);

  int32_t stepsDone = 0;
  int32_t stepTarget = 0;
  int32_t motionState = gaitra::kStateNone;
  int32_t currentSet = 1;
  float cycleTime = 0.0f;
  gaitra::GaitLevel level;  // prevCycleTime, agree and sample counts, levelRun, autoLevel
  LocomoParamStruct externalSet;
  int32_t footSwitch[4] = {-1, -1, -1, -1};
  int32_t firstFrame = -1;
  GaitEngine* engine = nullptr;
  OObserver CustomParam;
  int32_t model = 0;
  int32_t sensorItem[19];
  int32_t walkWord = 0;

 private:
  void StartWalkMotion(int32_t state, const KinexMessage& command);
  void StartKick(const KinexMessage& command);
  void StartTransition(int32_t state, int32_t target);
  void LogError(const char* where, const char* detail);
  // The maker of motionState over buffer `index`; 0 frames for a state without one.
  int32_t MakeFrames(int32_t index, int32_t n);
  gaitra::MotionFields Fields() { return {busy, abort, stepTarget, cycleTime}; }
  template <class Maker>
  int32_t MakeInto(int32_t index, int32_t n, Maker maker);

  gaitra::LegFrameMaker frames_{nullptr};  // holds the start and stop blend countdowns
};
