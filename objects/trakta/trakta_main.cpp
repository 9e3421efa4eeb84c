// The TRAKTA program: the one TRAKTA instance and the entry table the kernel calls it through.
#include "objects/trakta/trakta.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {
// Needs static storage, because the table's entry functions take this object as a template
// argument.
TRAKTA theTrakta;
}  // namespace

// Ties each entry number to the function that serves it. The numbers have to agree with those
// DoInit registers: 14 and 15 for ImageCdt, 16 and 17 for ImageMdt. Exchanging the two notify rows
// would hand an MDTData message to ReceiveCdtResults, which would read it as CdtResults. Connect
// rows go straight to the observer, while notify rows call a TRAKTA method. The kEntryTableEnd row
// stays last and carries ObjectStartup.
ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theTrakta),
    {TRAKTA::kEffectorControl,
     &SubjectControlEntry<theTrakta, &TRAKTA::Effector, &TRAKTA::ControlEffector>},
    {TRAKTA::kEffectorReady,
     &SubjectReadyEntry<theTrakta, &TRAKTA::Effector, &TRAKTA::ReadyEffector>},
    {TRAKTA::kResultsControl,
     &SubjectControlEntry<theTrakta, &TRAKTA::Results, &TRAKTA::ControlResults>},
    {TRAKTA::kResultsReady, &SubjectReadyEntry<theTrakta, &TRAKTA::Results, &TRAKTA::ReadyResults>},
    {TRAKTA::kRegisterControl,
     &SubjectControlEntry<theTrakta, &TRAKTA::Register, &TRAKTA::ControlRegister>},
    {TRAKTA::kRegisterReady,
     &SubjectReadyEntry<theTrakta, &TRAKTA::Register, &TRAKTA::ReadyRegister>},
    {TRAKTA::kCntrlConnect, &ObserverConnectEntry<theTrakta, &TRAKTA::Cntrl>},
    {TRAKTA::kCntrlNotify, &MethodEntry<theTrakta, &TRAKTA::ReceiveCntrl>},
    {TRAKTA::kSensorConnect, &ObserverConnectEntry<theTrakta, &TRAKTA::Sensor>},
    {TRAKTA::kSensorNotify, &MethodEntry<theTrakta, &TRAKTA::ReceiveSensor>},
    {TRAKTA::kImageCdtConnect, &ObserverConnectEntry<theTrakta, &TRAKTA::ImageCdt>},
    {TRAKTA::kImageCdtNotify, &MethodEntry<theTrakta, &TRAKTA::ReceiveCdtResults>},
    {TRAKTA::kImageMdtConnect, &ObserverConnectEntry<theTrakta, &TRAKTA::ImageMdt>},
    {TRAKTA::kImageMdtNotify, &MethodEntry<theTrakta, &TRAKTA::ReceiveMDTData>},
    {kEntryTableEnd, &ObjectStartup},
};
