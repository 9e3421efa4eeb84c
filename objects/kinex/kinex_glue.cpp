#include "objects/kinex/kinex_glue.h"

#include <algorithm>
#include <vector>

#include "runtime/object/entry_glue.h"

namespace {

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

// Runs the control message; false when it came from Kinex's own observer through the self-call
// mailbox: the invocation is then the observer's, which goes on after this call. The observer
// lists are gone before the entry ends, since ending it leaves this frame by a long jump.
bool HandleControl(Kinex& kinex, int index, void* message) {
  OControlEvent event(index, EntryAt(message, 2), static_cast<char*>(message) + 28,
                      MessageWord(message, 1));
  OSubject& subject = *kinex.Subject(index);
  const std::vector<OServiceEntry> before = Observers(subject);
  // The handler answers the message itself, or prints why it could not.
  (void)subject.ControlHandler(*static_cast<const OControlMessage*>(message), kinex.Control(event));
  // An engine that leaves StartMotion runs no motion any more.
  if (index == Kinex::kStartMotion) kinex.EnginesLeft(Left(before, subject));
  return event.SenderID().oid != subject.ReadyEntry().oid;
}

}  // namespace

namespace kinex_glue {

void SubjectControl(Kinex& kinex, int index, void* message) {
  if (HandleControl(kinex, index, message)) EndKinexEntry();
}

void SubjectReady(Kinex& kinex, int index, void* message) {
  // The handler answers the message itself, or prints why it could not.
  (void)kinex.Subject(index)->ReadyHandler(*static_cast<const OReadyMessage*>(message));
  kinex.Ready(OReadyEvent(index, EntryAt(message, 2), MessageWord(message, 1)));
  EndKinexEntry();
}

void ObserverConnect(Kinex& kinex, int index, void* message) {
  OConnectEvent event(index, static_cast<char*>(message) + 16,
                      static_cast<uint32_t>(MessageWord(message, 1)));
  // The handler answers the message itself, or prints why it could not.
  (void)kinex.Observer(index)->ConnectHandler(*static_cast<const OConnectMessage*>(message),
                                              static_cast<unsigned long>(kinex.Connect(event)));
  EndKinexEntry();
}

void ObserverNotify(Kinex& kinex, int index, void* message) {
  ONotifyEvent event(index);
  const OStatus status =
      kinex.Observer(index)->NotifyHandler(*static_cast<const ONotifyMessage*>(message), &event);
  // A notification that no connected subject sent is nobody's: it owes no ready and, like any
  // notification Kinex drops, runs no service step.
  if (status != OObserver::kNotFromSubject) kinex.Notify(event);
  EndKinexEntry();
}

}  // namespace kinex_glue
