// The POSTRA program: the one POSTRA instance and the entry table the kernel calls it through.
#include "objects/postra/postra.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {
// Needs static storage: the entry templates below take the object itself as a template argument,
// and the instance lasts as long as the program.
POSTRA thePostra;
}  // namespace

// A service row pairs a selector with a function bound to thePostra, so a new service needs its
// rows here. Subjects have a control and a ready row, observers a connect and a notify row; the
// notify rows lead to ReceiveCntrl and ReceiveSensor. The kEntryTableEnd row stays last.
ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(thePostra),
    {POSTRA::kEffectorControl,
     &SubjectControlEntry<thePostra, &POSTRA::Effector, &POSTRA::ControlEffector>},
    {POSTRA::kEffectorReady,
     &SubjectReadyEntry<thePostra, &POSTRA::Effector, &POSTRA::ReadyEffector>},
    {POSTRA::kResultsControl,
     &SubjectControlEntry<thePostra, &POSTRA::Results, &POSTRA::ControlResults>},
    {POSTRA::kResultsReady, &SubjectReadyEntry<thePostra, &POSTRA::Results, &POSTRA::ReadyResults>},
    {POSTRA::kRegisterControl,
     &SubjectControlEntry<thePostra, &POSTRA::Register, &POSTRA::ControlRegister>},
    {POSTRA::kRegisterReady,
     &SubjectReadyEntry<thePostra, &POSTRA::Register, &POSTRA::ReadyRegister>},
    {POSTRA::kCntrlConnect, &ObserverConnectEntry<thePostra, &POSTRA::Cntrl>},
    {POSTRA::kCntrlNotify, &MethodEntry<thePostra, &POSTRA::ReceiveCntrl>},
    {POSTRA::kSensorConnect, &ObserverConnectEntry<thePostra, &POSTRA::Sensor>},
    {POSTRA::kSensorNotify, &MethodEntry<thePostra, &POSTRA::ReceiveSensor>},
    {kEntryTableEnd, &ObjectStartup},
};
