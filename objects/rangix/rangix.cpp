#include "objects/rangix/rangix.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/service_registration.h"
#include "services/vectors/robot_design.h"
#include "services/vectors/sensor_frame_view.h"

namespace {

// Reports a refused service on the console by its label; Rangix's Init ends with its status.
void ReportRefusedService(const ServiceOffer& offer, OStatus) {
  ConsolePrintf("Error ! Rangix::%s\n", offer.label);
  ConsolePrintf("\tRegisterServiceEntry failed.\n");
}

// Data item 0 of a notification with at least `size` bytes, or null.
const void* FirstItem(const ONotifyEvent& event, size_t size) {
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  if (region == nullptr || region->Base() == nullptr || region->Size() < size) return nullptr;
  return region->Base();
}

}  // namespace

OStatus Rangix::DoInit(const OSystemEvent&) {
  const ServiceOffer services[] = {
      SubjectOffer(Result, "Rangix.Result.PsdResults.S", kResultControl, kResultReady,
                   "ResultsSubject"),
      ObserverOffer(ParamCntrl, "Rangix.ParamCntrl.PsdCntrl.O", kParamCntrlConnect,
                    kParamCntrlNotify, "CntrlObserver"),
      // Last, so that a Rangix whose Init failed is never sent a sensor frame.
      ObserverOffer(Sensor, "Rangix.Sensor.OSensorFrameVectorData.O", kSensorConnect, kSensorNotify,
                    "SensorObserver"),
  };
  const OStatus status = RegisterServicesUntilRefused(*this, services, ReportRefusedService);
  if (status != oSUCCESS) return status;
  tracker_.Design();
  return ReadSensingModel(&model_);
}

OStatus Rangix::DoStart(const OSystemEvent&) {
  SendReadyBestEffort(ParamCntrl, objcommASSERT_READY);
  SendReadyBestEffort(Sensor, objcommASSERT_READY);
  return oSUCCESS;
}

OStatus Rangix::DoStop(const OSystemEvent&) {
  SendReadyBestEffort(ParamCntrl, objcommDEASSERT_READY);
  SendReadyBestEffort(Sensor, objcommDEASSERT_READY);
  return oSUCCESS;
}

OStatus Rangix::DoDestroy(const OSystemEvent&) { return oSUCCESS; }

void Rangix::ReceiveParamCntrl(void* message) {
  ONotifyEvent event(1);
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)ParamCntrl.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  if (const void* data = FirstItem(event, kPsdCntrlReadSize)) {
    PsdCntrl control{};
    std::memcpy(&control, data, kPsdCntrlReadSize);
    // A client sets rules only for its own observers: the entry it names must belong to the object
    // that sent the record.
    OServiceEntry sender;
    const bool own = SenderOfInvocation(&sender) == oSUCCESS && sender.oid == control.observer.oid;
    if (own && std::memcmp(control.magic, kPsdCntrlMagic, sizeof control.magic) == 0) {
      tracker_.ApplyControl(control);
    }
  }
  SendReadyBestEffort(ParamCntrl, objcommASSERT_READY);
}

int Rangix::DistanceItem() const {
  if (model_ == kSensingModelQbx110) return 5;
  if (model_ == kSensingModelQbx120) return 3;
  return -1;
}

void Rangix::ReceiveSensor(void* message) {
  ONotifyEvent event(2);
  // A refused notification leaves the event empty: nothing to read and nothing to hand back.
  (void)Sensor.NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  const RCRegion* region = event.NumOfData() > 0 ? event.RCData(0) : nullptr;
  const int item = DistanceItem();
  if (region != nullptr && region->Base() != nullptr && item >= 0) {
    const SensorFrameView frame(region->Base(), region->Size());
    if (frame.Valid() && frame.Has(0) && frame.Has(item) &&
        tracker_.Push(frame.FrameNumber(), frame.Value(item, 0))) {
      SendResults();
    }
  }
  SendReadyBestEffort(Sensor, objcommASSERT_READY);
}

void Rangix::SendResults() {
  const int32_t newest = tracker_.Samples().front().value;
  PsdResults records[kMaxPsdSamples];
  for (const OObserverInfo& observer : Result) {
    if (observer.Ready() != 1) {
      // No data: this closes an empty unit for it, which sends nothing and cannot fail.
      (void)Result.NotifyObserver(observer);
      continue;
    }
    const PsdParam& rule = tracker_.RuleOf(observer.Entry());
    if (!PsdRulePasses(rule, newest)) continue;
    const int n = tracker_.ResultsFor(rule, records);
    // Data dropped before it went and a failed send print their own lines; the next ready goes on.
    for (int i = 0; i < n; ++i) (void)Result.SetData(observer, &records[i], sizeof records[i]);
    // Data dropped before it went and a failed send print their own lines; the next ready goes on.
    (void)Result.NotifyObserver(observer);
  }
}
