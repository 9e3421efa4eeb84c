// The Rangix program: its one instance and its entry table. The entry functions hand the raw
// message to the framework handler and to the object's method.
#include "objects/rangix/rangix.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {

Rangix theRangix;

void ResultControl(void* message) {
  // Every add and remove is accepted.
  theRangix.Result.ControlHandler(*static_cast<const OControlMessage*>(message), 0);
  EndEntry();
}

void ResultReady(void* message) {
  theRangix.Result.ReadyHandler(*static_cast<const OReadyMessage*>(message));
  EndEntry();
}

template <OObserver Rangix::*Observer>
void ObserverConnect(void* message) {
  (theRangix.*Observer).ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
  EndEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theRangix, LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntry<theRangix, LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntry<theRangix, LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntry<theRangix, LifeCycle::kDestroy>},
    {Rangix::kResultControl, &ResultControl},
    {Rangix::kResultReady, &ResultReady},
    {Rangix::kParamCntrlConnect, &ObserverConnect<&Rangix::ParamCntrl>},
    {Rangix::kParamCntrlNotify, &MethodEntry<theRangix, &Rangix::ReceiveParamCntrl>},
    {Rangix::kSensorConnect, &ObserverConnect<&Rangix::Sensor>},
    {Rangix::kSensorNotify, &MethodEntry<theRangix, &Rangix::ReceiveSensor>},
    {kEntryTableEnd, &ObjectStartup},
};

// The self-call mailbox of this object finds no entry.
ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
