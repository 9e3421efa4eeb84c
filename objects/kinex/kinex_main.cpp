// The Kinex program: the one Kinex instance and the entry table the kernel calls it through, in
// Kinex's own glue form (kinex_glue.h). Kinex takes self-calls, so the program answers the lookup
// of an entry by its selector from the same table.
#include "objects/kinex/kinex.h"
#include "objects/kinex/kinex_glue.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {
Kinex theKinex;
}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &KinexLifeCycleEntry<theKinex, LifeCycle::kInit>},
    {kSelectorStart, &KinexLifeCycleEntry<theKinex, LifeCycle::kStart>},
    {kSelectorStop, &KinexLifeCycleEntry<theKinex, LifeCycle::kStop>},
    {kSelectorDestroy, &KinexLifeCycleEntry<theKinex, LifeCycle::kDestroy>},
    {4, &KinexSubjectControlEntry<theKinex, Kinex::kStartMotion>},
    {5, &KinexSubjectControlEntry<theKinex, Kinex::kReportPosture>},
    {6, &KinexSubjectControlEntry<theKinex, Kinex::kFinishCommand>},
    {7, &KinexSubjectReadyEntry<theKinex, Kinex::kStartMotion>},
    {8, &KinexSubjectReadyEntry<theKinex, Kinex::kReportPosture>},
    {9, &KinexSubjectReadyEntry<theKinex, Kinex::kFinishCommand>},
    {10, &KinexObserverConnectEntry<theKinex, Kinex::kMove>},
    {11, &KinexObserverConnectEntry<theKinex, Kinex::kRegisterMotion>},
    {12, &KinexObserverConnectEntry<theKinex, Kinex::kReturnStatus>},
    {13, &KinexObserverNotifyEntry<theKinex, Kinex::kMove>},
    {14, &KinexObserverNotifyEntry<theKinex, Kinex::kRegisterMotion>},
    {15, &KinexObserverNotifyEntry<theKinex, Kinex::kReturnStatus>},
    {kEntryTableEnd, &ObjectStartup},
};

ObjectEntryFunction GetEntryBySelector(int selector) {
  return ScanEntryTable(ObjectEntryTable, selector);
}
