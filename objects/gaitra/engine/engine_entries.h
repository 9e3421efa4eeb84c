// Entry functions of the engines' subject and observer services, in the form the seven objects
// other than Kinex use: the framework handler and the object's method, then the end of the entry.
//   {4, &SubjectControlEntry<theEngine, &Engine::Effector, &Engine::ControlEffector>}
//   {5, &SubjectReadyEntry<theEngine, &Engine::Effector, &Engine::ReadyEffector>}
//   {10, &ObserverConnectEntry<theEngine, &Engine::Cntrl>}
//   {11, &MethodEntry<theEngine, &Engine::ReceiveCntrl>}
#pragma once

#include "runtime/comm/messages.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/object/entry_glue.h"

// The method decides first; a non-zero result refuses the add or remove.
template <auto& Instance, auto Subject, auto Control>
void SubjectControlEntry(void* message) {
  const auto& control = *static_cast<const OControlMessage*>(message);
  const int result = (Instance.*Control)(control.command);
  (Instance.*Subject).ControlHandler(control, static_cast<unsigned long>(result));
  EndEntry();
}

template <auto& Instance, auto Subject, auto Ready>
void SubjectReadyEntry(void* message) {
  (Instance.*Subject).ReadyHandler(*static_cast<const OReadyMessage*>(message));
  (Instance.*Ready)();
  EndEntry();
}

template <auto& Instance, auto Observer>
void ObserverConnectEntry(void* message) {
  (Instance.*Observer).ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
  EndEntry();
}
