// The GAITRA program: the one GAITRA2_S instance and the entry table the kernel calls it through.
#include "objects/gaitra/gaitra.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {
// The entry templates below take this object as a template argument, so it needs static storage
// duration; a local or heap object could not be named there. Its engine pointer starts out null,
// and the engine is made in DoInit.
GAITRA2_S theGaitra;
}  // namespace

// A row pairs an entry number with a function that has the object and its member bound at compile
// time. Subjects take a control and a ready row, observers a connect and a notify row, so a new
// service needs both of its rows. The kEntryTableEnd row must stay last.
ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theGaitra),
    {GAITRA2_S::kEffectorControl,
     &SubjectControlEntry<theGaitra, &GAITRA2_S::Effector, &GAITRA2_S::ControlEffector>},
    {GAITRA2_S::kEffectorReady,
     &SubjectReadyEntry<theGaitra, &GAITRA2_S::Effector, &GAITRA2_S::ReadyEffector>},
    {GAITRA2_S::kResultsControl,
     &SubjectControlEntry<theGaitra, &GAITRA2_S::Results, &GAITRA2_S::ControlResults>},
    {GAITRA2_S::kResultsReady,
     &SubjectReadyEntry<theGaitra, &GAITRA2_S::Results, &GAITRA2_S::ReadyResults>},
    {GAITRA2_S::kRegisterControl,
     &SubjectControlEntry<theGaitra, &GAITRA2_S::Register, &GAITRA2_S::ControlRegister>},
    {GAITRA2_S::kRegisterReady,
     &SubjectReadyEntry<theGaitra, &GAITRA2_S::Register, &GAITRA2_S::ReadyRegister>},
    {GAITRA2_S::kCntrlConnect, &ObserverConnectEntry<theGaitra, &GAITRA2_S::Cntrl>},
    {GAITRA2_S::kCntrlNotify, &MethodEntry<theGaitra, &GAITRA2_S::ReceiveCntrl>},
    {GAITRA2_S::kSensorConnect, &ObserverConnectEntry<theGaitra, &GAITRA2_S::Sensor>},
    {GAITRA2_S::kSensorNotify, &MethodEntry<theGaitra, &GAITRA2_S::ReceiveSensor>},
    {GAITRA2_S::kCustomParamConnect, &ObserverConnectEntry<theGaitra, &GAITRA2_S::CustomParam>},
    {GAITRA2_S::kCustomParamNotify, &MethodEntry<theGaitra, &GAITRA2_S::ReceiveCustomParam>},
    {kEntryTableEnd, &ObjectStartup},
};
