// Gravixsensor: the Gravix object, acceleration and touch sensing.
//
// Publishes "Gravix.ControlE.GravixsensorMessage.S" (state, touch and relayed-request events),
// "Gravix.ControlC.GravixsensorMessage.S" (the state of every processed frame),
// "Gravix.ControlKinex.KinexMessage.S" (nothing is ever sent) and
// "Gravix.JointGainControl.OVRRequest.S" (relayed joint-gain requests). Consumes
// "Gravix.UpdateData.OSensorFrameVectorData.O" (sensor frames), "Gravix.UpdateKinex.KinexMessage.O"
// (not read) and "Gravix.JointGainControl.OVRRequest.O" (joint-gain requests).
//
// Per sensor frame: paws, accelerations and touch joints are read; after the first 31 frames the
// accelerations are smoothed, the fall state and attitude updated, one ControlC record placed, and
// state, relayed-request and touch events sent on ControlE. UpdateData is re-asserted after every
// frame. Joint-gain requests are relayed one per acknowledgement of the receiving client.
//
// The fields and the steps of a frame (TrimmedMean, SmoothAcceleration, AccelerationStatistics,
// UpdateFallState with DetectFall, DetectRecovery, ClassifyAttitude and NextFallState,
// CurrentAcceleration, SendEvent, SendCurrent, the touch detectors and DetectTouch, the request
// relay) are the object's own, inherited from GravixCore (gravix_core.h) and its bases
// AccelerationState (fall_state.h) and TouchDetection (touch_detection.h), which reach the
// services through the ports this class implements. The warm-up flag and the fall window's
// statistics are process-wide (fall_state.h).
//
// Buffers: received frames and requests belong to their senders and are read in place during the
// notify call only; every record sent is copied into a region of the sending subject.
#pragma once

#include "objects/gravix/gravix_core.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

// GravixPorts comes first so that it is built before GravixCore takes it.
class Gravixsensor : private gravix::GravixPorts, public OObject, public gravix::GravixCore {
 public:
  // Entry selectors.
  static constexpr int32_t kControlEControl = 4;
  static constexpr int32_t kControlEReady = 5;
  static constexpr int32_t kControlCControl = 6;
  static constexpr int32_t kControlCReady = 7;
  static constexpr int32_t kUpdateDataConnect = 8;
  static constexpr int32_t kUpdateDataNotify = 9;
  static constexpr int32_t kControlKinexControl = 10;
  static constexpr int32_t kControlKinexReady = 11;
  static constexpr int32_t kUpdateKinexConnect = 12;
  static constexpr int32_t kUpdateKinexNotify = 13;
  static constexpr int32_t kJointGainConnect = 14;
  static constexpr int32_t kJointGainNotify = 15;
  static constexpr int32_t kJointGainControl = 16;
  static constexpr int32_t kJointGainReady = 17;

  Gravixsensor();
  ~Gravixsensor() override = default;

  [[nodiscard]] OStatus DoInit(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStart(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoStop(const OSystemEvent& event) override;
  [[nodiscard]] OStatus DoDestroy(const OSystemEvent& event) override;

  // Notify and control handlers; each returns 0. ReadyEvents and ReadyJointGain come from
  // GravixCore.
  int ReceiveSensor(void* message);
  int ControlEvents(int command);
  void ReceiveUpdateKinex(void* message);
  void ReceiveJointGain(void* message);

  OSubject ControlE;
  OSubject ControlC;
  OObserver UpdateData;
  OSubject ControlKinex;
  OObserver UpdateKinex;
  OObserver JointGainObserver;
  OSubject JointGainSubject;

 private:
  // GravixPorts
  int ReadyObservers(gravix::Channel channel) const override;
  void SetData(gravix::Channel channel, const void* data, unsigned int size) override;
  void NotifyObservers(gravix::Channel channel) override;
  void AssertGainObserver() override;
  OSubject& SubjectOf(gravix::Channel channel);
  const OSubject& SubjectOf(gravix::Channel channel) const;
};
