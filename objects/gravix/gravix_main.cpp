// The Gravix program: the one Gravixsensor instance and the entry table the kernel calls it
// through. The entry functions hand the raw message to the framework handler and to the object's
// method.
#include "objects/gravix/gravix.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {

Gravixsensor theGravix;

// ControlE: the framework first, then the object counts the connects.
void ControlEControl(void* message) {
  // The handler answers the message itself, or prints why it could not.
  (void)theGravix.ControlE.ControlHandler(*static_cast<const OControlMessage*>(message), 0);
  theGravix.ControlEvents(MessageWord(message, 1));
  EndEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theGravix),
    {Gravixsensor::kControlEControl, &ControlEControl},
    {Gravixsensor::kControlEReady,
     &SubjectReadyEntry<theGravix, &Gravixsensor::ControlE, &Gravixsensor::ReadyEvents>},
    {Gravixsensor::kControlCControl, &SubjectControlEntry<theGravix, &Gravixsensor::ControlC>},
    {Gravixsensor::kControlCReady, &SubjectReadyEntry<theGravix, &Gravixsensor::ControlC>},
    {Gravixsensor::kUpdateDataConnect, &ObserverConnectEntry<theGravix, &Gravixsensor::UpdateData>},
    {Gravixsensor::kUpdateDataNotify, &MethodEntry<theGravix, &Gravixsensor::ReceiveSensor>},
    {Gravixsensor::kControlKinexControl,
     &SubjectControlEntry<theGravix, &Gravixsensor::ControlKinex>},
    {Gravixsensor::kControlKinexReady, &SubjectReadyEntry<theGravix, &Gravixsensor::ControlKinex>},
    {Gravixsensor::kUpdateKinexConnect,
     &ObserverConnectEntry<theGravix, &Gravixsensor::UpdateKinex>},
    {Gravixsensor::kUpdateKinexNotify, &MethodEntry<theGravix, &Gravixsensor::ReceiveUpdateKinex>},
    {Gravixsensor::kJointGainConnect,
     &ObserverConnectEntry<theGravix, &Gravixsensor::JointGainObserver>},
    {Gravixsensor::kJointGainNotify, &MethodEntry<theGravix, &Gravixsensor::ReceiveJointGain>},
    {Gravixsensor::kJointGainControl,
     &SubjectControlEntry<theGravix, &Gravixsensor::JointGainSubject>},
    {Gravixsensor::kJointGainReady,
     &SubjectReadyEntry<theGravix, &Gravixsensor::JointGainSubject, &Gravixsensor::ReadyJointGain>},
    {kEntryTableEnd, &ObjectStartup},
};
