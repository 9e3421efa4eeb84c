// Gravixsensor: the Gravix object, acceleration and touch sensing.
//
// Publishes "Gravix.ControlE.GravixsensorMessage.S" (state, touch and relayed-request events),
// "Gravix.ControlC.GravixsensorMessage.S" (the state of every processed frame),
// "Gravix.ControlKinex.KinexMessage.S" (nothing is ever sent) and
// "Gravix.JointGainControl.OVRRequest.S" (relayed joint-gain requests). Consumes
// "Gravix.UpdateData.OSensorFrameVectorData.O" (sensor frames), "Gravix.UpdateKinex.KinexMessage.O"
// (not read) and "Gravix.JointGainControl.OVRRequest.O" (joint-gain requests).
//
// Per sensor frame (GravixCore): paws, accelerations and touch joints are read; after the first 31
// frames the accelerations are smoothed, the fall state and attitude updated, one ControlC record
// placed, and state, relayed-request and touch events sent on ControlE. UpdateData is re-asserted
// after every frame. Joint-gain requests are relayed one per acknowledgement of the receiving
// client.
//
// Buffers: received frames and requests belong to their senders and are read in place during the
// notify call only; every record sent is copied into a region of the sending subject.
#pragma once

#include "objects/gravix/gravix_core.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/oobject.h"

class Gravixsensor : public OObject, private gravix::GravixPorts {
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

  OStatus DoInit(const OSystemEvent& event) override;
  OStatus DoStart(const OSystemEvent& event) override;
  OStatus DoStop(const OSystemEvent& event) override;
  OStatus DoDestroy(const OSystemEvent& event) override;

  void ReceiveSensor(void* message);
  void ControlEvents(int command);
  void ReadyEvents();
  void ReceiveUpdateKinex(void* message);
  void ReceiveJointGain(void* message);
  void ReadyJointGain();

  // The steps of one sensor frame and of one joint-gain request, as the object's own operations.
  // The work lies in the core and its parts (touch detectors, acceleration state); these hand it
  // on.
  void InitTouchDetectors();
  void ResetTouchDetectors();
  void DetectTouch(const SensorFrameView& frame);
  static float TrimmedMean(const int32_t block[4]);
  static float SmoothAcceleration(const float ring[kAccelRing], int32_t ringIndex);
  void AccelerationStatistics();
  void UpdateFallState();
  void SendEvent(int32_t oldCode);
  void SendCurrent();
  void ForwardJointGain(int32_t request);

  // The state the steps act on.
  const gravix::GravixCore& Core() const { return core_; }
  gravix::GravixCore& Core() { return core_; }

  OSubject ControlE;
  OSubject ControlC;
  OObserver UpdateData;
  OSubject ControlKinex;
  OObserver UpdateKinex;
  OObserver JointGainObserver;
  OSubject JointGainSubject;

 private:
  void RegisterSubjectEntry(OSubject& subject, const char* name, int32_t control, int32_t ready);
  void RegisterObserverEntry(OObserver& observer, const char* name, int32_t connect,
                             int32_t notify);

  // GravixPorts
  int ReadyObservers(gravix::Channel channel) const override;
  void SetData(gravix::Channel channel, const void* data, unsigned int size) override;
  void NotifyObservers(gravix::Channel channel) override;
  void AssertGainObserver() override;
  OSubject& SubjectOf(gravix::Channel channel);
  const OSubject& SubjectOf(gravix::Channel channel) const;

  gravix::GravixCore core_;
};
