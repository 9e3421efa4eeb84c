/*
 * Takes a sensor frame from completeness check to outgoing messages, and relays joint-gain
 * requests between frames. ProcessFrame samples, smooths and classifies, then fills `current`,
 * which serves both the state event on ControlE and the record on ControlC. Events that can't go
 * out at once may wait in pending, touchFlag or eventRing for a later frame or ready message. The
 * ring slot advances last, because the steps before it read the slot just filled.
 */
#include "objects/gravix/gravix_core.h"

#include "objects/gravix/ovr_request.h"

namespace gravix {
namespace {

constexpr int kAccelItem[3] = {28, 29, 30};  // A, B, C
constexpr int kPawItems120[4] = {18, 10, 22, 14};
constexpr int kPawItemsOther[4] = {19, 11, 23, 15};
constexpr int32_t kPawDown = 1;
constexpr int kLastSample = kSamplesPerSensorItem - 1;

const int* PawItems(int32_t model) {
  return model == kSensingModelQbx120 ? kPawItems120 : kPawItemsOther;
}

}  // namespace

GravixCore::GravixCore(GravixPorts& ports) : ports_(ports) {}

void GravixCore::StartSensing() {
  StartFallState();
  touchFlag = false;
  requestRing.Clear();
  eventRing.Clear();
}

void GravixCore::StopSensing() {
  touchFlag = false;
  requestRing.Clear();
  eventRing.Clear();
}

// Checks every item before anything is stored, so a rejected frame leaves rings, counters and
// touch detectors as they were.
bool GravixCore::FrameComplete(const SensorFrameView& frame) const {
  if (!frame.Valid() || !frame.Has(0)) return false;
  for (int item : kAccelItem) {
    if (!frame.Has(item)) return false;
  }
  for (int i = 0; i < 4; ++i) {
    if (!frame.Has(PawItems(model)[i])) return false;
  }
  return TouchItemsPresent(frame, model);
}

void GravixCore::ReadSamples(const SensorFrameView& frame) {
  int32_t paws = 0;
  for (int i = 0; i < 4; ++i) {
    if (frame.Value(PawItems(model)[i], kLastSample) == kPawDown) ++paws;
  }
  int32_t raw[3][4];
  for (int axis = 0; axis < 3; ++axis) {
    for (int s = 0; s < kSamplesPerSensorItem; ++s) raw[axis][s] = frame.Value(kAccelItem[axis], s);
  }
  TakeSamples(raw, paws);
}

bool GravixCore::ProcessFrame(const SensorFrameView& frame) {
  if (!FrameComplete(frame)) return false;
  const int32_t frameNumber = frame.FrameNumber();
  ReadSamples(frame);
  if (WarmingUp()) {
    AdvanceRing();
    return true;
  }
  Smooth();
  CurrentAcceleration(current);
  UpdateFallState();
  SelectCode(frameNumber);
  SendCurrent();
  // The recovery test has read the sum by now; without this reset the next frame's variances would
  // add to it.
  ClearVariance();
  AnnounceRelayed(frameNumber);
  DetectTouch(frame);
  SendTouch(frameNumber);
  AdvanceRing();
  return true;
}

void GravixCore::DetectTouch(const SensorFrameView& frame) {
  if (FeedTouchDetectors(frame, model)) touchFlag = true;
}

// The fall verdict goes first; an attitude that changed in the same frame is taken up in the next.
// Values are marked as reported before SendEvent decides, so a change it withholds isn't offered
// again.
void GravixCore::SelectCode(int32_t frame) {
  current.frame = frame;
  if (fallInput != reportedFallInput) {
    const int32_t old = reportedFallInput;
    current.code = reportedFallInput = fallInput;
    SendEvent(old);
  } else if (attitude != reportedAttitude) {
    const int32_t old = reportedAttitude;
    current.code = reportedAttitude = attitude;
    SendEvent(old);
  } else {
    current.code = attitude;
  }
}

void GravixCore::SendEvent(int32_t oldCode) {
  if (sampleCount != kAccelRing || current.code == oldCode ||
      (current.code & kGravixEventCodes) == 0) {
    // SendCurrent sends the same record afterwards, so ControlC then shows this code instead of
    // the withheld one.
    current.code = kGravixUnannounced;
    return;
  }
  if (ports_.ReadyObservers(Channel::kControlE) > 0) {
    ports_.SetData(Channel::kControlE, &current, sizeof current);
  } else if (pendingFlag == 0) {
    // Only the first unsent event is kept; later ones before the next ready are lost.
    pending = current;
    pendingFlag = 1;
  }
  ports_.NotifyObservers(Channel::kControlE);
  // The pause begins even when the event was only held or dropped.
  PauseAfterEvent();
}

void GravixCore::SendCurrent() {
  if (ports_.ReadyObservers(Channel::kControlC) == 1) {
    ports_.SetData(Channel::kControlC, &current, sizeof current);
  }
  ports_.NotifyObservers(Channel::kControlC);
}

void GravixCore::SendOnControlE(int32_t frame, int32_t code) {
  const GravixsensorMessage message{frame, code, {0.0f, 0.0f, 0.0f}};
  ports_.SetData(Channel::kControlE, &message, sizeof message);
  ports_.NotifyObservers(Channel::kControlE);
}

void GravixCore::AnnounceRelayed(int32_t frame) {
  if (eventRing.Empty() || ports_.ReadyObservers(Channel::kControlE) != 1) return;
  const int32_t code =
      eventRing.Oldest() == kOVRRequestRecover ? kGravixGainRequest8 : kGravixGainRequestOther;
  SendOnControlE(frame, code);
  // Removed only after sending, so an unready observer delays the announcement; three waiting
  // requests take three frames.
  eventRing.RemoveOldest();
}

void GravixCore::SendTouch(int32_t frame) {
  // Touches that arrive while this test fails merge into one message, since a single flag holds
  // them.
  if (!touchFlag || ports_.ReadyObservers(Channel::kControlE) != 1) return;
  SendOnControlE(frame, kGravixTouch);
  touchFlag = false;
}

int GravixCore::ReadyEvents() {
  if (pendingFlag != 1) return 0;
  ports_.SetData(Channel::kControlE, &pending, sizeof pending);
  ports_.NotifyObservers(Channel::kControlE);
  pendingFlag = 0;
  return 0;
}

bool GravixCore::CountEventObserver(int command) {
  if (command != 1 && command != 7) return false;
  // Read before the increment: the first connect finds 0 and returns false, the second finds 1 and
  // returns true.
  const bool warn = eventObserverCount > 0;
  ++eventObserverCount;
  return warn;
}

void GravixCore::TakeJointGain(int32_t request) {
  ForwardJointGain(request);
  // Noted only while fallen; a request kept from an upright phase would end the next fall as soon
  // as DetectRecovery ran.
  if (request == kOVRRequestRecover && fallState == kFallen) recoveryRequest = 1;
}

void GravixCore::RelayRequest(int32_t request) {
  const OVRRequest relayed{request};
  ports_.SetData(Channel::kJointGain, &relayed, sizeof relayed);
  ports_.NotifyObservers(Channel::kJointGain);
  eventRing.Push(request);  // a full ring drops the announcement, not the relay
}

void GravixCore::ForwardJointGain(int32_t request) {
  if (ports_.ReadyObservers(Channel::kJointGain) == 1) {
    RelayRequest(request);
  } else {
    requestRing.Push(request);
  }
}

// With an empty queue the ready is passed on to the requester; otherwise the oldest request uses
// it up and the requester keeps waiting.
void GravixCore::ReadyJointGain() {
  if (requestRing.Empty()) {
    ports_.AssertGainObserver();
    return;
  }
  const int32_t request = requestRing.Oldest();
  requestRing.RemoveOldest();
  RelayRequest(request);
}

}  // namespace gravix
