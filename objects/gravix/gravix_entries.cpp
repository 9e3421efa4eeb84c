// The Gravix program: its one instance and its entry table. The entry functions hand the raw
// message to the framework handler and to the object's method.
#include "objects/gravix/gravixsensor.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {

// Has static storage duration, which the table below needs to pass it as a template argument to
// LifeCycleEntry and MethodEntry.
Gravixsensor theGravix;

// The member pointer is a template argument, so each subject gets a plain function that fits the
// table without carrying any state. It serves ControlC, ControlKinex and JointGainSubject, whose
// control messages need nothing from the object itself.
template <OSubject Gravixsensor::*Subject>
void SubjectControl(void* message) {
  (theGravix.*Subject).ControlHandler(*static_cast<const OControlMessage*>(message), 0);
  EndEntry();
}

// Used for ControlC and ControlKinex, where a ready message triggers no send; SendCurrent looks at
// ControlC's readiness on the next processed frame.
template <OSubject Gravixsensor::*Subject>
void SubjectReady(void* message) {
  (theGravix.*Subject).ReadyHandler(*static_cast<const OReadyMessage*>(message));
  EndEntry();
}

template <OObserver Gravixsensor::*Observer>
void ObserverConnect(void* message) {
  (theGravix.*Observer).ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
  EndEntry();
}

// ControlE: the framework first, then the object counts the connects.
void ControlEControl(void* message) {
  theGravix.ControlE.ControlHandler(*static_cast<const OControlMessage*>(message), 0);
  theGravix.ControlEvents(MessageWord(message, 1));
  EndEntry();
}

void ControlEReady(void* message) {
  // The framework takes the message first, because ReadyEvents sends a held event without checking
  // readiness itself.
  theGravix.ControlE.ReadyHandler(*static_cast<const OReadyMessage*>(message));
  theGravix.ReadyEvents();
  EndEntry();
}

void JointGainReady(void* message) {
  theGravix.JointGainSubject.ReadyHandler(*static_cast<const OReadyMessage*>(message));
  // Sends at most one queued request, so the receiver's ready messages set the pace of the relay.
  theGravix.ReadyJointGain();
  EndEntry();
}

}  // namespace

// Each selector has to match the one DoInit offers for the same service, or messages would reach
// the wrong handler. Notifications go through MethodEntry because the receiving methods call
// NotifyHandler themselves. ControlE's two entries and JointGainReady have their own functions,
// since the object must act after the framework.
ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &LifeCycleEntry<theGravix, LifeCycle::kInit>},
    {kSelectorStart, &LifeCycleEntry<theGravix, LifeCycle::kStart>},
    {kSelectorStop, &LifeCycleEntry<theGravix, LifeCycle::kStop>},
    {kSelectorDestroy, &LifeCycleEntry<theGravix, LifeCycle::kDestroy>},
    {Gravixsensor::kControlEControl, &ControlEControl},
    {Gravixsensor::kControlEReady, &ControlEReady},
    {Gravixsensor::kControlCControl, &SubjectControl<&Gravixsensor::ControlC>},
    {Gravixsensor::kControlCReady, &SubjectReady<&Gravixsensor::ControlC>},
    {Gravixsensor::kUpdateDataConnect, &ObserverConnect<&Gravixsensor::UpdateData>},
    {Gravixsensor::kUpdateDataNotify, &MethodEntry<theGravix, &Gravixsensor::ReceiveSensor>},
    {Gravixsensor::kControlKinexControl, &SubjectControl<&Gravixsensor::ControlKinex>},
    {Gravixsensor::kControlKinexReady, &SubjectReady<&Gravixsensor::ControlKinex>},
    {Gravixsensor::kUpdateKinexConnect, &ObserverConnect<&Gravixsensor::UpdateKinex>},
    {Gravixsensor::kUpdateKinexNotify, &MethodEntry<theGravix, &Gravixsensor::ReceiveUpdateKinex>},
    {Gravixsensor::kJointGainConnect, &ObserverConnect<&Gravixsensor::JointGainObserver>},
    {Gravixsensor::kJointGainNotify, &MethodEntry<theGravix, &Gravixsensor::ReceiveJointGain>},
    {Gravixsensor::kJointGainControl, &SubjectControl<&Gravixsensor::JointGainSubject>},
    {Gravixsensor::kJointGainReady, &JointGainReady},
    {kEntryTableEnd, &ObjectStartup},
};

// The self-call mailbox of this object finds no entry.
ObjectEntryFunction GetEntryBySelector(int) { return nullptr; }
