// comm_self: a test object whose observer "Self.Loop.Blob.O" (connect 6, notify 7) is connected to
// its own subject "Self.Loop.Blob.S" (control 4, ready 5), so that the add goes through the
// self-call mailbox. With the argument kinex the program has the Kinex form of the glue (its
// GetEntryBySelector scans the entry table, and its control entry returns to the mailbox for a
// message from itself); without it, the form of the other objects, whose lookup finds nothing.
// Timer entry 8 queues one notify cycle 8 ms after Start.
#include <string>

#include "host/testobjects/comm/test_args.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/libc/console_stream.h"
#include "runtime/object/entry_glue.h"
#include "runtime/object/entry_table.h"
#include "runtime/object/oobject.h"
#include "runtime/startup/object_startup.h"

namespace args = host::testobjects::comm;

namespace {

constexpr int32_t kControl = 4;
constexpr int32_t kReady = 5;
constexpr int32_t kConnect = 6;
constexpr int32_t kNotify = 7;
constexpr int32_t kTick = 8;

class Self : public OObject {
 public:
  [[nodiscard]] OStatus DoInit(const OSystemEvent&) override {
    // Set in DoInit, before any connection exists: it cannot be refused.
    (void)subject_.SetReadyEntry({myOID_, kReady});
    (void)observer_.SetNotifyEntry({myOID_, kNotify});
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)RegisterServiceEntry({myOID_, kControl}, "Self.Loop.Blob.S");
    (void)RegisterServiceEntry({myOID_, kConnect}, "Self.Loop.Blob.O");
    return oSUCCESS;
  }
  [[nodiscard]] OStatus DoStart(const OSystemEvent&) override {
    ConsolePrintf("observers %d subjects %d\n", subject_.NumberOfObservers(),
                  observer_.NumberOfSubjects());
    SendReadyBestEffort(observer_, objcommASSERT_READY);
    args::WakeAfter(8000, kTick);
    return oSUCCESS;
  }

  // The handler answers the message itself, or prints why it could not.
  void Ready(void* message) { (void)subject_.ReadyHandler(*static_cast<OReadyMessage*>(message)); }
  void Connect(void* message) {
    // The handler answers the message itself, or prints why it could not.
    (void)observer_.ConnectHandler(*static_cast<OConnectMessage*>(message), 0);
  }
  void Notify(void* message) {
    ONotifyEvent event(0);
    // A refused notification leaves the event empty: nothing to read and nothing to hand back.
    (void)observer_.NotifyHandler(*static_cast<ONotifyMessage*>(message), &event);
    ConsolePrintf("notify: %s\n", static_cast<const char*>(event.Data(0)));
  }
  void Tick(void*) {
    // Data dropped before it went and a failed send print their own lines; the next ready goes on.
    (void)subject_.SetData("to myself", 10);
    ConsolePrintf("NotifyObservers %d\n", subject_.NotifyObservers());
  }

  OSubject subject_;
  OObserver observer_;
};

Self theSelf;

// The Kinex form of the subject control entry: a message from the object itself came through the
// mailbox and returns to it; any other ends the invocation.
void SelfControlEntry(void* message) {
  auto* control = static_cast<OControlMessage*>(message);
  // The handler answers the message itself, or prints why it could not.
  (void)theSelf.subject_.ControlHandler(*control, 0);
  if (control->observer.oid == theSelf.subject_.ReadyEntry().oid) return;
  EndKinexEntry();
}

}  // namespace

ObjectEntry ObjectEntryTable[] = {
    QBX_LIFE_CYCLE_ENTRIES(theSelf),
    {kControl, &SelfControlEntry},
    {kReady, &MethodEntry<theSelf, &Self::Ready>},
    {kConnect, &MethodEntry<theSelf, &Self::Connect>},
    {kNotify, &MethodEntry<theSelf, &Self::Notify>},
    {kTick, &MethodEntry<theSelf, &Self::Tick>},
    {kEntryTableEnd, &ObjectStartup},
};

ObjectEntryFunction GetEntryBySelector(int selector) {
  return args::Flag("kinex") ? ScanEntryTable(ObjectEntryTable, selector) : nullptr;
}
