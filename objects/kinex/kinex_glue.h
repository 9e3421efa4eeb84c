// Kinex's entry glue, the first form of the entry functions: each builds the event record itself
// from the raw message, runs the framework handler and calls the object's hook with the event, then
// ends the entry (EndKinexEntry). The program's entry table binds them to its one instance:
//   {4, &KinexSubjectControlEntry<theKinex, Kinex::kStartMotion>}
//   {13, &KinexObserverNotifyEntry<theKinex, Kinex::kMove>}
// The life-cycle entries are the runtime's (KinexLifeCycleEntry, runtime/object/entry_glue.h).
#pragma once

#include "objects/kinex/kinex.h"

namespace kinex_glue {

// Subject `index`'s control message; when StartMotion loses observers, the engines that left.
void SubjectControl(Kinex& kinex, int index, void* message);
void SubjectReady(Kinex& kinex, int index, void* message);
void ObserverConnect(Kinex& kinex, int index, void* message);
void ObserverNotify(Kinex& kinex, int index, void* message);

}  // namespace kinex_glue

template <auto& Instance, int Index>
void KinexSubjectControlEntry(void* message) {
  kinex_glue::SubjectControl(Instance, Index, message);
}

template <auto& Instance, int Index>
void KinexSubjectReadyEntry(void* message) {
  kinex_glue::SubjectReady(Instance, Index, message);
}

template <auto& Instance, int Index>
void KinexObserverConnectEntry(void* message) {
  kinex_glue::ObserverConnect(Instance, Index, message);
}

template <auto& Instance, int Index>
void KinexObserverNotifyEntry(void* message) {
  kinex_glue::ObserverNotify(Instance, Index, message);
}
