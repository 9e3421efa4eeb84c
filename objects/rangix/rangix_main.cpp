// The Rangix program: the one Rangix instance and the entry table the kernel calls it through.
// The entry functions hand the raw message to the framework handler and to the object's method.
#include "objects/rangix/rangix.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {
Rangix theRangix;
}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theRangix),
    {Rangix::kResultControl, &SubjectControlEntry<theRangix, &Rangix::Result>},
    {Rangix::kResultReady, &SubjectReadyEntry<theRangix, &Rangix::Result>},
    {Rangix::kParamCntrlConnect, &ObserverConnectEntry<theRangix, &Rangix::ParamCntrl>},
    {Rangix::kParamCntrlNotify, &MethodEntry<theRangix, &Rangix::ReceiveParamCntrl>},
    {Rangix::kSensorConnect, &ObserverConnectEntry<theRangix, &Rangix::Sensor>},
    {Rangix::kSensorNotify, &MethodEntry<theRangix, &Rangix::ReceiveSensor>},
    {kEntryTableEnd, &ObjectStartup},
};
