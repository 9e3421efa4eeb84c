// GravixCore: everything Gravix does with a sensor frame, a ready message or a joint-gain request,
// apart from the services themselves, which it reaches through GravixPorts. The object
// (Gravixsensor) derives from it, so its fields and operations are the object's own; the object
// owns the subjects and observers and implements the ports. Tests implement the ports with a
// recorder.
//
// Per processed frame: one ControlC record (placed only when exactly one observer is ready), a
// ControlE state event when the fall verdict or the attitude changed (held in `pending` while no
// observer is ready), at most one relayed-request event and at most one touch event (both only when
// exactly one ControlE observer is ready).
#pragma once

#include <cstdint>

#include "objects/gravix/fall_state.h"
#include "objects/gravix/gain_request_ring.h"
#include "objects/gravix/gravix_message.h"
#include "objects/gravix/touch_detection.h"
#include "services/vectors/robot_design.h"
#include "services/vectors/sensor_frame_view.h"

namespace gravix {

enum class Channel { kControlE, kControlC, kJointGain };

class GravixPorts {
 public:
  virtual ~GravixPorts() = default;
  // Observers of the subject that have asserted ready.
  virtual int ReadyObservers(Channel channel) const = 0;
  virtual void SetData(Channel channel, const void* data, unsigned int size) = 0;
  virtual void NotifyObservers(Channel channel) = 0;
  // Asserts ready on the JointGainControl observer: the requesting client may send again.
  virtual void AssertGainObserver() = 0;
};

class GravixCore : public AccelerationState, public TouchDetection {
 public:
  explicit GravixCore(GravixPorts& ports);

  // DoStart and DoStop: state reset, touch flag cleared, request rings emptied.
  void StartSensing();
  void StopSensing();

  // Everything of one sensor frame between taking the notification and re-asserting UpdateData,
  // ending with the ring slot advanced. Returns false, changing nothing, for a frame that lacks an
  // item Gravix reads.
  bool ProcessFrame(const SensorFrameView& frame);
  // A ready message on ControlE: sends the held event. Returns 0.
  int ReadyEvents();
  // A control command on ControlE; returns true when a second observer connects (to be warned
  // about).
  bool CountEventObserver(int command);
  // A request taken from the JointGainControl observer, and a ready message of the JointGainControl
  // subject.
  void TakeJointGain(int32_t request);
  void ReadyJointGain();

  // Feeds the touch detectors; a touch sets touchFlag until it is sent.
  void DetectTouch(const SensorFrameView& frame);
  // Announces the code in `current` on ControlE when it is an event that differs from oldCode.
  void SendEvent(int32_t oldCode);
  // Places `current` on ControlC when exactly one observer is ready; notifies in any case.
  void SendCurrent();
  // Relays a joint-gain request at once when its receiver is ready, else queues it.
  void ForwardJointGain(int32_t request);

  GainRequestRing requestRing;  // waiting for the JointGainControl subject
  GainRequestRing eventRing;    // relayed, waiting to be announced on ControlE
  GravixsensorMessage current{0, kGravixNotClassified, {0.0f, 0.0f, 0.0f}};
  GravixsensorMessage pending{0, kGravixNotClassified, {0.0f, 0.0f, 0.0f}};
  int32_t pendingFlag = 0;
  int32_t eventObserverCount = 0;
  bool touchFlag = false;
  int32_t model = 0;

 private:
  bool FrameComplete(const SensorFrameView& frame) const;
  void ReadSamples(const SensorFrameView& frame);
  void SelectCode(int32_t frame);
  void AnnounceRelayed(int32_t frame);
  void SendTouch(int32_t frame);
  void SendOnControlE(int32_t frame, int32_t code);
  void RelayRequest(int32_t request);

  GravixPorts& ports_;
};

}  // namespace gravix
