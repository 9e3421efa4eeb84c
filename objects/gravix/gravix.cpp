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

// A refused service is logged (the lines name no service) and the next one is offered: Gravix's
// Init goes on without it.
void LogRefusedService(const ServiceOffer& offer, OStatus) {
  if (offer.subject != nullptr) {
    osyslog(1, "Error ! Palpix::DoInit");
    osyslog(1, "RegisterSubject failed. ");
  } else {
    osyslog(1, "Error ! Palpxi::DoInit");
    osyslog(1, "RegisterObserver failed. ");
  }
}

}  // namespace

Gravixsensor::Gravixsensor() : GravixCore(static_cast<gravix::GravixPorts&>(*this)) {}

OStatus Gravixsensor::DoInit(const OSystemEvent&) {
  const ServiceOffer services[] = {
      SubjectOffer(ControlE, "Gravix.ControlE.GravixsensorMessage.S", kControlEControl,
                   kControlEReady),
      SubjectOffer(ControlC, "Gravix.ControlC.GravixsensorMessage.S", kControlCControl,
                   kControlCReady),
      ObserverOffer(UpdateData, "Gravix.UpdateData.OSensorFrameVectorData.O", kUpdateDataConnect,
                    kUpdateDataNotify),
      ObserverOffer(UpdateKinex, "Gravix.UpdateKinex.KinexMessage.O", kUpdateKinexConnect,
                    kUpdateKinexNotify),
      SubjectOffer(ControlKinex, "Gravix.ControlKinex.KinexMessage.S", kControlKinexControl,
                   kControlKinexReady),
      ObserverOffer(JointGainObserver, "Gravix.JointGainControl.OVRRequest.O", kJointGainConnect,
                    kJointGainNotify),
      SubjectOffer(JointGainSubject, "Gravix.JointGainControl.OVRRequest.S", kJointGainControl,
                   kJointGainReady),
  };
  RegisterEveryService(*this, services, LogRefusedService);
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
