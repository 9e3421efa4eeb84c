// The SWAYKA program: the one SWAYKA instance and the entry table the kernel calls it through.
#include "objects/swayka/swayka.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {
// Needs static storage duration, because the table below passes the object itself as a template
// argument to its entry functions.
SWAYKA theSwayka;
}  // namespace

// Control and ready rows name a SWAYKA method beside the subject, and connect rows name just the
// observer. Notify rows go straight to a method, which must see to the notification itself, as
// ReceiveSensor does with NotifyHandler. The kEntryTableEnd row closes the table, so new rows
// belong above it.
ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theSwayka),
    {SWAYKA::kEffectorControl,
     &SubjectControlEntry<theSwayka, &SWAYKA::Effector, &SWAYKA::ControlEffector>},
    {SWAYKA::kEffectorReady,
     &SubjectReadyEntry<theSwayka, &SWAYKA::Effector, &SWAYKA::ReadyEffector>},
    {SWAYKA::kResultsControl,
     &SubjectControlEntry<theSwayka, &SWAYKA::Results, &SWAYKA::ControlResults>},
    {SWAYKA::kResultsReady, &SubjectReadyEntry<theSwayka, &SWAYKA::Results, &SWAYKA::ReadyResults>},
    {SWAYKA::kRegisterControl,
     &SubjectControlEntry<theSwayka, &SWAYKA::Register, &SWAYKA::ControlRegister>},
    {SWAYKA::kRegisterReady,
     &SubjectReadyEntry<theSwayka, &SWAYKA::Register, &SWAYKA::ReadyRegister>},
    {SWAYKA::kCntrlConnect, &ObserverConnectEntry<theSwayka, &SWAYKA::Cntrl>},
    {SWAYKA::kCntrlNotify, &MethodEntry<theSwayka, &SWAYKA::ReceiveCntrl>},
    {SWAYKA::kSensorConnect, &ObserverConnectEntry<theSwayka, &SWAYKA::Sensor>},
    {SWAYKA::kSensorNotify, &MethodEntry<theSwayka, &SWAYKA::ReceiveSensor>},
    {kEntryTableEnd, &ObjectStartup},
};
