#include "objects/gravix/gravix.h"

#include <cstring>

#include "objects/gravix/ovr_request.h"
#include "runtime/log/osyslog.h"
#include "runtime/object/service_registration.h"
#include "services/vectors/robot_design.h"

namespace {

// Data item 0 of a notification with at least `size` bytes, or null.
const RCRegion* FirstItem(const ONotifyEvent& event, size_t size) {
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  if (region == nullptr || region->Base() == nullptr || region->Size() < size) return nullptr;
  return region;
}

}  // namespace

Gravixsensor::Gravixsensor() : GravixCore(static_cast<gravix::GravixPorts&>(*this)) {}

void Gravixsensor::RegisterSubjectEntry(OSubject& subject, const char* name, int32_t control,
                                        int32_t ready) {
  if (RegisterSubjectService(*this, subject, name, control, ready) != oSUCCESS) {
    osyslog(1, "Error ! Palpix::DoInit");
    osyslog(1, "RegisterSubject failed. ");
  }
}

void Gravixsensor::RegisterObserverEntry(OObserver& observer, const char* name, int32_t connect,
                                         int32_t notify) {
  if (RegisterObserverService(*this, observer, name, connect, notify) != oSUCCESS) {
    osyslog(1, "Error ! Palpxi::DoInit");
    osyslog(1, "RegisterObserver failed. ");
  }
}

OStatus Gravixsensor::DoInit(const OSystemEvent&) {
  RegisterSubjectEntry(ControlE, "Gravix.ControlE.GravixsensorMessage.S", kControlEControl,
                       kControlEReady);
  RegisterSubjectEntry(ControlC, "Gravix.ControlC.GravixsensorMessage.S", kControlCControl,
                       kControlCReady);
  RegisterObserverEntry(UpdateData, "Gravix.UpdateData.OSensorFrameVectorData.O",
                        kUpdateDataConnect, kUpdateDataNotify);
  RegisterObserverEntry(UpdateKinex, "Gravix.UpdateKinex.KinexMessage.O", kUpdateKinexConnect,
                        kUpdateKinexNotify);
  RegisterSubjectEntry(ControlKinex, "Gravix.ControlKinex.KinexMessage.S", kControlKinexControl,
                       kControlKinexReady);
  RegisterObserverEntry(JointGainObserver, "Gravix.JointGainControl.OVRRequest.O",
                        kJointGainConnect, kJointGainNotify);
  RegisterSubjectEntry(JointGainSubject, "Gravix.JointGainControl.OVRRequest.S", kJointGainControl,
                       kJointGainReady);
  InitTouchDetectors();
  model = kSensingModelOther;
  return ReadSensingModel(&model);
}

OStatus Gravixsensor::DoStart(const OSystemEvent&) {
  StartSensing();
  SendReadyBestEffort(UpdateData, objcommASSERT_READY);
  return oSUCCESS;
}

OStatus Gravixsensor::DoStop(const OSystemEvent&) {
  SendReadyBestEffort(UpdateData, objcommDEASSERT_READY);
  SendReadyBestEffort(JointGainObserver, objcommDEASSERT_READY);
  StopSensing();
  return oSUCCESS;
}

OStatus Gravixsensor::DoDestroy(const OSystemEvent&) { return oSUCCESS; }

int Gravixsensor::ReceiveSensor(void* message) {
  ONotifyEvent event(0);
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)UpdateData.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  // A frame too short for the items Gravix reads is dropped whole.
  if (const RCRegion* region = FirstItem(event, 0)) {
    ProcessFrame(SensorFrameView(region->Base(), region->Size()));
  }
  SendReadyBestEffort(UpdateData, objcommASSERT_READY);
  return 0;
}

int Gravixsensor::ControlEvents(int command) {
  if (CountEventObserver(command)) osyslog(1, "Gravix :: Warning Multi Observer!!");
  return 0;
}

void Gravixsensor::ReceiveUpdateKinex(void* message) {
  ONotifyEvent event(1);
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)UpdateKinex.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  SendReadyBestEffort(UpdateKinex, objcommASSERT_READY);
}

void Gravixsensor::ReceiveJointGain(void* message) {
  ONotifyEvent event(2);
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)JointGainObserver.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  const RCRegion* region = FirstItem(event, sizeof(OVRRequest));
  if (region == nullptr) {
    // Nothing to relay: let the requesting client send its next request.
    SendReadyBestEffort(JointGainObserver, objcommASSERT_READY);
    return;
  }
  OVRRequest request;
  std::memcpy(&request, region->Base(), sizeof request);
  TakeJointGain(request.code);
}

OSubject& Gravixsensor::SubjectOf(gravix::Channel channel) {
  switch (channel) {
    case gravix::Channel::kControlE: return ControlE;
    case gravix::Channel::kControlC: return ControlC;
    case gravix::Channel::kJointGain: break;
  }
  return JointGainSubject;
}

const OSubject& Gravixsensor::SubjectOf(gravix::Channel channel) const {
  return const_cast<Gravixsensor*>(this)->SubjectOf(channel);
}

int Gravixsensor::ReadyObservers(gravix::Channel channel) const {
  int ready = 0;
  for (const OObserverInfo& observer : SubjectOf(channel)) {
    if (observer.Ready() == 1) ++ready;
  }
  return ready;
}

void Gravixsensor::SetData(gravix::Channel channel, const void* data, unsigned int size) {
  // Data dropped before it went and a failed send print their own lines; the next ready goes on.
  (void)SubjectOf(channel).SetData(data, size);
}

void Gravixsensor::NotifyObservers(gravix::Channel channel) {
  // Data dropped before it went and a failed send print their own lines; the next ready goes on.
  (void)SubjectOf(channel).NotifyObservers();
}

void Gravixsensor::AssertGainObserver() {
  SendReadyBestEffort(JointGainObserver, objcommASSERT_READY);
}
