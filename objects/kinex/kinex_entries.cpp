// The Kinex program: its one instance and its entry table. Kinex's entry functions build the event
// records themselves and call the object's hooks with them (the first form of the entry glue).
#include <algorithm>
#include <vector>

#include "objects/kinex/kinex.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/startup/object_startup.h"

namespace {

Kinex theKinex;

OServiceEntry EntryAt(void* message, int word) {
  return OServiceEntry{MessageWord(message, word), MessageWord(message, word + 1)};
}

std::vector<OServiceEntry> Observers(const OSubject& subject) {
  std::vector<OServiceEntry> entries;
  for (const OObserverInfo& info : subject) entries.push_back(info.Entry());
  return entries;
}

// The observers of `before` that the subject no longer has.
std::vector<OServiceEntry> Left(const std::vector<OServiceEntry>& before, const OSubject& subject) {
  std::vector<OServiceEntry> now = Observers(subject);
  std::vector<OServiceEntry> left;
  for (const OServiceEntry& entry : before) {
    if (std::find(now.begin(), now.end(), entry) == now.end()) left.push_back(entry);
  }
  return left;
}

template <int Index>
void SubjectControl(void* message) {
  OControlEvent event(Index, EntryAt(message, 2), static_cast<char*>(message) + 28,
                      MessageWord(message, 1));
  OSubject& subject = *theKinex.Subject(Index);
  const std::vector<OServiceEntry> before = Observers(subject);
  // The handler answers the message itself, or prints why it could not.
  (void)subject.ControlHandler(*static_cast<const OControlMessage*>(message),
                               theKinex.Control(event));
  // An engine that leaves StartMotion runs no motion any more.
  if (Index == Kinex::kStartMotion) theKinex.EnginesLeft(Left(before, subject));
  // A control message from Kinex's own observer came through the self-call mailbox: the
  // invocation is the observer's, which goes on after this call.
  if (event.SenderID().oid == subject.ReadyEntry().oid) return;
  EndKinexEntry();
}

template <int Index>
void SubjectReady(void* message) {
  // The handler answers the message itself, or prints why it could not.
  (void)theKinex.Subject(Index)->ReadyHandler(*static_cast<const OReadyMessage*>(message));
  theKinex.Ready(OReadyEvent(Index, EntryAt(message, 2), MessageWord(message, 1)));
  EndKinexEntry();
}

template <int Index>
void ObserverConnect(void* message) {
  OConnectEvent event(Index, static_cast<char*>(message) + 16,
                      static_cast<uint32_t>(MessageWord(message, 1)));
  // The handler answers the message itself, or prints why it could not.
  (void)theKinex.Observer(Index)->ConnectHandler(
      *static_cast<const OConnectMessage*>(message),
      static_cast<unsigned long>(theKinex.Connect(event)));
  EndKinexEntry();
}

template <int Index>
void ObserverNotify(void* message) {
  ONotifyEvent event(Index);
  const OStatus status =
      theKinex.Observer(Index)->NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  // A notification that no connected subject sent is nobody's: it owes no ready and, like any
  // notification Kinex drops, runs no service step.
  if (status != OObserver::kNotFromSubject) theKinex.Notify(event);
  EndKinexEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    {kSelectorInit, &KinexLifeCycleEntry<theKinex, LifeCycle::kInit>},
    {kSelectorStart, &KinexLifeCycleEntry<theKinex, LifeCycle::kStart>},
    {kSelectorStop, &KinexLifeCycleEntry<theKinex, LifeCycle::kStop>},
    {kSelectorDestroy, &KinexLifeCycleEntry<theKinex, LifeCycle::kDestroy>},
    {4, &SubjectControl<Kinex::kStartMotion>},
    {5, &SubjectControl<Kinex::kReportPosture>},
    {6, &SubjectControl<Kinex::kFinishCommand>},
    {7, &SubjectReady<Kinex::kStartMotion>},
    {8, &SubjectReady<Kinex::kReportPosture>},
    {9, &SubjectReady<Kinex::kFinishCommand>},
    {10, &ObserverConnect<Kinex::kMove>},
    {11, &ObserverConnect<Kinex::kRegisterMotion>},
    {12, &ObserverConnect<Kinex::kReturnStatus>},
    {13, &ObserverNotify<Kinex::kMove>},
    {14, &ObserverNotify<Kinex::kRegisterMotion>},
    {15, &ObserverNotify<Kinex::kReturnStatus>},
    {kEntryTableEnd, &ObjectStartup},
};

ObjectEntryFunction GetEntryBySelector(int selector) {
  return ScanEntryTable(ObjectEntryTable, selector);
}
