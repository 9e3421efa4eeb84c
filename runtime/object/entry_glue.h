// Building blocks of the generated entry functions. Every entry function runs its steps and then
// ends the invocation; Kinex ends with EndOfEntry, the other seven objects with ExitInvocation(0,
// 0).
//
// Life-cycle entries of the two forms:
//   Kinex:  event {reason := word 1, param := &word 3, paramSize := word 2}
//   others: event {reason := word 1, no parameter}
// Usage, in an object program's entry table:
//   QBX_LIFE_CYCLE_ENTRIES(theObject),   (Init, Start, Stop and Destroy, selectors 0 to 3)
//   {5, &MethodEntry<theObject, &MyObject::Notify>}
// The subject and observer entries of the seven objects hand the message to the framework handler
// (OSubject, OObserver) and, where given, to the object's method:
//   {4, &SubjectControlEntry<theEngine, &Engine::Effector, &Engine::ControlEffector>}
//   {5, &SubjectReadyEntry<theEngine, &Engine::Effector, &Engine::ReadyEffector>}
//   {6, &SubjectControlEntry<theObject, &MyObject::Result>}   (every add and remove accepted)
//   {10, &ObserverConnectEntry<theEngine, &Engine::Cntrl>}
//   {11, &MethodEntry<theEngine, &Engine::ReceiveCntrl>}
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/comm/messages.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/object/system_event.h"
#include "runtime/types.h"

enum class LifeCycle { kInit, kStart, kStop, kDestroy };

// Ends the entry of the seven objects (and abort's invocation).
inline void EndEntry() { ExitInvocation(0, 0); }
// Ends a Kinex entry.
inline void EndKinexEntry() { EndOfEntry(); }

// 32-bit word n of a message (messages are not necessarily aligned for int32 access).
inline int32_t MessageWord(const void* message, int n) {
  int32_t w;
  std::memcpy(&w, static_cast<const uint8_t*>(message) + 4 * n, sizeof w);
  return w;
}

inline OSystemEvent KinexLifeCycleEvent(void* message) {
  return OSystemEvent(static_cast<unsigned long>(static_cast<uint32_t>(MessageWord(message, 1))),
                      static_cast<uint8_t*>(message) + 12,
                      static_cast<uint32_t>(MessageWord(message, 2)));
}

inline OSystemEvent LifeCycleEvent(void* message) {
  return OSystemEvent(static_cast<unsigned long>(static_cast<uint32_t>(MessageWord(message, 1))),
                      nullptr, 0);
}

// Calls Init/Start/Stop/Destroy of an OObject or OSystemObject; they reply {2, status} themselves.
// What they return is the Reply's result, which the entry ignores: there is nobody left to tell.
template <typename T>
void RunLifeCycle(T& object, LifeCycle which, const OSystemEvent& event) {
  switch (which) {
    case LifeCycle::kInit: (void)object.Init(event); break;
    case LifeCycle::kStart: (void)object.Start(event); break;
    case LifeCycle::kStop: (void)object.Stop(event); break;
    case LifeCycle::kDestroy: (void)object.Destroy(event); break;
  }
}

template <auto& Instance, LifeCycle Which>
void KinexLifeCycleEntry(void* message) {
  RunLifeCycle(Instance, Which, KinexLifeCycleEvent(message));
  EndKinexEntry();
}

template <auto& Instance, LifeCycle Which>
void LifeCycleEntry(void* message) {
  RunLifeCycle(Instance, Which, LifeCycleEvent(message));
  EndEntry();
}

// The four life-cycle rows of an entry table (every object but Kinex), one list so that no table
// can pair a selector with another call's entry.
// clang-format off
#define QBX_LIFE_CYCLE_ENTRIES(instance)                            \
  {kSelectorInit, &LifeCycleEntry<instance, LifeCycle::kInit>},     \
  {kSelectorStart, &LifeCycleEntry<instance, LifeCycle::kStart>},   \
  {kSelectorStop, &LifeCycleEntry<instance, LifeCycle::kStop>},     \
  {kSelectorDestroy, &LifeCycleEntry<instance, LifeCycle::kDestroy>}
// clang-format on

// An object-owned entry: the object's method gets the raw message. Its status, when it has one,
// has nobody to go to: the method answers its message itself, or prints why it could not.
template <auto& Instance, auto Method>
void MethodEntry(void* message) {
  (void)(Instance.*Method)(message);
  EndEntry();
}

// The framework handlers below answer their message themselves, or print why they could not; the
// entries drop their statuses, as nobody waits for them.

// A Control method, when given, decides first: a non-zero result refuses the add or remove.
template <auto& Instance, auto Subject, auto Control = nullptr>
void SubjectControlEntry(void* message) {
  const auto& control = *static_cast<const OControlMessage*>(message);
  int result = 0;
  if constexpr (!std::is_null_pointer_v<decltype(Control)>) {
    result = (Instance.*Control)(control.command);
  }
  (void)(Instance.*Subject).ControlHandler(control, static_cast<unsigned long>(result));
  EndEntry();
}

// The Ready method, when given, runs after the framework has marked the observer ready.
template <auto& Instance, auto Subject, auto Ready = nullptr>
void SubjectReadyEntry(void* message) {
  (void)(Instance.*Subject).ReadyHandler(*static_cast<const OReadyMessage*>(message));
  if constexpr (!std::is_null_pointer_v<decltype(Ready)>) (void)(Instance.*Ready)();
  EndEntry();
}

template <auto& Instance, auto Observer>
void ObserverConnectEntry(void* message) {
  (void)(Instance.*Observer).ConnectHandler(*static_cast<const OConnectMessage*>(message), 0);
  EndEntry();
}
