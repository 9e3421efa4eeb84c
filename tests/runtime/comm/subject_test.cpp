#include "runtime/comm/osubject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/runtime/comm/comm_kernel.h"

namespace {

constexpr OServiceEntry kReady{100, 11};
constexpr OServiceEntry kObserver{200, 21};
constexpr OServiceEntry kOther{300, 31};

std::vector<int32_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<int32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

struct Subject : ::testing::Test {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  OSubject subject;
  // The subject the helpers speak to; a test of a subject's lifetime points it at its own.
  OSubject* target = &subject;

  void SetUp() override { EXPECT_EQ(subject.SetReadyEntry(kReady), oSUCCESS); }

  OStatus Control(int32_t command, OServiceEntry observer, uint32_t skip = 0, uint32_t minUnits = 1,
                  uint32_t maxUnits = 1, unsigned long userResult = 0) {
    OControlMessage m;
    m.command = command;
    m.observer = observer;
    m.skip = skip;
    m.minUnits = minUnits;
    m.maxUnits = maxUnits;
    std::strcpy(m.name, "Move");
    kernel.sender = {observer.oid, 0};
    return target->ControlHandler(m, userResult);
  }

  OStatus Ready(int32_t command, std::vector<ORegionHandle> handles = {},
                OServiceEntry observer = kObserver, int32_t type = objcommREADY) {
    OReadyMessage m;
    m.type = type;
    m.command = command;
    m.observer = observer;
    m.numOfHandles = static_cast<uint32_t>(handles.size());
    for (size_t i = 0; i < handles.size() && i < objcommMAX_ITEMS; ++i) m.handles[i] = handles[i];
    kernel.sender = {observer.oid, 0};
    return target->ReadyHandler(m);
  }

  // Queues one byte as one unit.
  OStatus Cycle(char byte) {
    OStatus set = subject.SetData(kObserver, &byte, 1);
    OStatus notify = subject.NotifyObserver(kObserver);
    return set != 0 ? set : notify;
  }

  // The bytes of every item of a sent notify message, and the items' handles.
  std::string Payload(const qbxtest::SentMessage& sent,
                      std::vector<ORegionHandle>* handles = nullptr) {
    ONotifyMessage m;
    std::memcpy(&m, sent.bytes.data(), sent.bytes.size());
    std::string bytes;
    for (int i = 0; i < m.numOfData; ++i) {
      bytes += static_cast<char*>(kernel.RegionBase(m.items[i].memID))[m.items[i].offset];
      if (handles) handles->push_back(m.items[i].handle);
    }
    return bytes;
  }
};

TEST_F(Subject, AddRepliesWithTheReadyEntryAndSizesTheBuffer) {
  ASSERT_EQ(subject.SetNotifyUnitSize(2), 0);
  EXPECT_EQ(Control(objcommCMD_ADD, kObserver, 0, 1, 10), 0);
  ASSERT_EQ(kernel.replies.size(), 1u);
  EXPECT_EQ(Words(kernel.replies[0].bytes), (std::vector<int32_t>{13, 0, 100, 11, 4}));
  EXPECT_EQ(subject.NumberOfObservers(), 1);
  EXPECT_EQ(subject.RemainBuffer(kObserver), 29);  // 10 × (2 + 1) - 1
  EXPECT_EQ(subject.ReadyStatus(kObserver), 0);
  EXPECT_EQ(subject.IsAllReady(), 0);

  EXPECT_EQ(subject.SetReadyEntry({1, 1}), 7);
  EXPECT_EQ(subject.SetBufferSize(3), 7);
  EXPECT_EQ(kernel.console,
            "Error ! OSubject(OID:0x64 ,Sel:11)::SetReadyEntry()\n"
            "\tCannot set entry after connection is established.\n"
            "Error ! OSubject(OID:0x64 ,Sel:11)::SetBufferSize()\n"
            "\tCannot set entry after connection is established.\n");
}

TEST_F(Subject, SmallUnitCountsGetFourteenEntries) {
  EXPECT_EQ(Control(objcommCMD_ADD, kObserver, 0, 1, 2), 0);
  EXPECT_EQ(subject.RemainBuffer(), 13);
  EXPECT_EQ(Control(objcommCMD_ADD_V10, kOther), 0);
  EXPECT_EQ(subject.RemainBuffer(kOther), 13);
  EXPECT_EQ(subject.begin()->Entry(), kOther);  // newest first
}

TEST_F(Subject, RefusedControlMessages) {
  const struct {
    const char* name;
    int32_t command;
    uint32_t minUnits, maxUnits;
    unsigned long userResult;
    OServiceEntry sender;
    OStatus status;
    const char* line;
    // clang-format off
  } cases[] = {
      {"unknown command", 3, 1, 1, 0, kObserver, 23, ""},
      {"user method", 7, 1, 1, 9, kObserver, 9,
       "Warning ! OSubject(OID:0x64 ,Sel:11)ControlHandler()\n\tUser Method failed. Refusing connection\n"},
      {"no units", 7, 0, 0, 0, kObserver, 4,
       "Error ! OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n\tUnusable notify units: min 0, max 0, buffer 14\n"},
      {"min above max", 7, 3, 2, 0, kObserver, 4,
       "Error ! OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n\tUnusable notify units: min 3, max 2, buffer 14\n"},
      {"absurd", 7, 1, 0x80000000u, 0, kObserver, 4,
       "Error ! OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n\tUnusable notify units: min 1, max 2147483648, buffer 4294967296\n"},
      {"forged sender", 7, 1, 1, 0, kOther, 4,
       "Error ! OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n\tSender (OID:0x12c ,Sel:31) is not the observer (OID:0xc8 ,Sel:21)\n"},
      {"self command from outside", 5, 1, 1, 0, kObserver, 4,
       "Error ! OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n\tSender (OID:0x64 ,Sel:11) is not the observer (OID:0xc8 ,Sel:21)\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qbxtest::CommKernel();
    OSubject s;
    EXPECT_EQ(s.SetReadyEntry(kReady), oSUCCESS);
    OControlMessage m;
    m.command = c.command;
    m.observer = kObserver;
    m.minUnits = c.minUnits;
    m.maxUnits = c.maxUnits;
    kernel.sender = c.sender;
    EXPECT_EQ(s.ControlHandler(m, c.userResult), c.status);
    EXPECT_EQ(s.NumberOfObservers(), 0);
    ASSERT_EQ(kernel.replies.size(), 1u);
    EXPECT_EQ(Words(kernel.replies[0].bytes), (std::vector<int32_t>{13, c.status, 100, 11, 4}));
    EXPECT_EQ(kernel.console, c.line);
  }
}

TEST_F(Subject, OldAndWrongMessageTypesAreRefusedWithoutReply) {
  OControlMessage control;
  control.type = objcommCONTROL_V21;
  EXPECT_EQ(subject.ControlHandler(control, 0), 12);
  control.type = 99;
  EXPECT_EQ(subject.ControlHandler(control, 0), 12);
  OReadyMessage ready;
  ready.type = objcommREADY_V21;
  ready.observer = kObserver;
  EXPECT_EQ(subject.ReadyHandler(ready), 12);
  ready.type = 77;
  EXPECT_EQ(subject.ReadyHandler(ready), 12);
  EXPECT_TRUE(kernel.replies.empty());
  EXPECT_EQ(
      kernel.console,
      "OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n"
      "\tVersion mismatch : libObjectComm 2.1 is obsolete.\n"
      "\tPlease use version 2.2 or lator.\n"
      "Fatal Error ! OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n"
      "\tWrong Message Type [99]\n"
      "OSubject(OID:0x64 ,Sel:11)::ReadyHandler()\n"
      "\tObjectComm version mismatch ! OObserver(OID:0xc8 ,Sel:21) version 2.1 is connected to "
      "OSubject version 2.2.\n"
      "Error ! OSubject(OID:0x64 ,Sel:11)::ReadyHandler()\n"
      "\tWrong Message Type [77]\n");
}

TEST_F(Subject, OneUnitPerAssertAndUnsentUnitIsReplaced) {
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
  EXPECT_EQ(Cycle('a'), 0);
  EXPECT_TRUE(kernel.sent.empty());  // never asserted
  EXPECT_EQ(Ready(objcommASSERT_READY), 0);
  ASSERT_EQ(kernel.sent.size(), 1u);
  EXPECT_EQ(kernel.sent[0].target, kObserver);
  EXPECT_EQ(kernel.sent[0].bytes.size(), 32u);
  std::vector<ORegionHandle> handles;
  EXPECT_EQ(Payload(kernel.sent[0], &handles), "a");
  EXPECT_EQ(subject.ReadyStatus(kObserver), 0);

  EXPECT_EQ(Cycle('b'), 0);
  EXPECT_EQ(Cycle('c'), 0);  // replaces the waiting unit, no message
  EXPECT_EQ(kernel.console, "");
  EXPECT_EQ(kernel.sent.size(), 1u);
  EXPECT_EQ(Ready(objcommASSERT_READY, handles), 0);
  ASSERT_EQ(kernel.sent.size(), 2u);
  EXPECT_EQ(Payload(kernel.sent[1]), "c");
  EXPECT_EQ(Words(kernel.sent[1].bytes)[1], 100);         // subject entry
  EXPECT_EQ(Words(kernel.sent[1].bytes)[3], 0x00010001);  // one item, one unit
}

TEST_F(Subject, ReturnedHandlesAreTakenOnlyFromTheirObserverAndOnlyOnce) {
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
  ASSERT_EQ(Control(objcommCMD_ADD, kOther), 0);
  OShmPtr<char> data;
  data.Allocate(4);
  RCRegion* region = data.Region();
  ASSERT_EQ(Ready(objcommASSERT_READY), 0);
  ASSERT_EQ(subject.SetData(kObserver, data), 0);
  ASSERT_EQ(subject.NotifyObserver(kObserver), 0);
  EXPECT_EQ(region->NumberOfReference(), 2);
  std::vector<ORegionHandle> handles;
  Payload(kernel.sent.at(0), &handles);

  EXPECT_EQ(Ready(objcommASSERT_READY, {handles[0]}, kOther), 0);  // not sent to that observer
  EXPECT_EQ(Ready(objcommASSERT_READY, {0, handles[0] + 1}), 0);   // null and unknown
  EXPECT_EQ(region->NumberOfReference(), 2);
  EXPECT_EQ(Ready(objcommASSERT_READY, {handles[0], handles[0]}), 0);  // the second is stale
  EXPECT_EQ(region->NumberOfReference(), 1);
  std::string invalid = "ReadyHandler::Recceived invalid returned data.\n";
  EXPECT_EQ(kernel.console, invalid + invalid + invalid + invalid);
}

TEST_F(Subject, ReadyRefusals) {
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
  OReadyMessage m;
  m.command = objcommASSERT_READY;
  m.observer = kObserver;
  m.numOfHandles = 14;
  kernel.sender = {kObserver.oid, 0};
  EXPECT_EQ(subject.ReadyHandler(m), 12);
  m.numOfHandles = 0;
  EXPECT_EQ(subject.ReadyHandler(m, 16), 12);  // shorter than its header
  kernel.sender = kOther;
  EXPECT_EQ(subject.ReadyHandler(m), 4);
  EXPECT_EQ(subject.ReadyStatus(kObserver), 0);
  EXPECT_EQ(Ready(objcommASSERT_READY, {}, kOther), 6);
  EXPECT_EQ(kernel.console,
            "Error ! OSubject(OID:0x64 ,Sel:11)::ReadyHandler()\n\tToo many returned handles [14]\n"
            "Error ! OSubject(OID:0x64 ,Sel:11)::ReadyHandler()\n\tMessage too short [16]\n"
            "Error ! OSubject(OID:0x64 ,Sel:11)::ReadyHandler()\n"
            "\tSender (OID:0x12c ,Sel:31) is not the observer (OID:0xc8 ,Sel:21)\n"
            "(OID:0x64 ,Sel:11)Error:Cannot find Observer[(OID:0x12c ,Sel:31)] !!\n");
}

TEST_F(Subject, SkipOneCarriesEveryOtherCycle) {
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver, 1, 1, 3), 0);
  ASSERT_EQ(Ready(objcommASSERT_READY), 0);
  std::string delivered, foretold;
  for (char c : std::string("abcdef")) {
    // The subject's owner can tell beforehand which cycles carry data (and skip making it).
    if (std::as_const(subject).findObserver(kObserver)->Record().TakesNextData()) foretold += c;
    Cycle(c);
    if (kernel.sent.size() == 1) {
      std::vector<ORegionHandle> handles;
      delivered += Payload(kernel.sent[0], &handles);
      kernel.sent.clear();
      Ready(objcommASSERT_READY, handles);
    }
  }
  EXPECT_EQ(delivered, "bdf");
  EXPECT_EQ(foretold, "bdf");
}

TEST_F(Subject, DeassertClearsTheBufferAndStopsQueueing) {
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver, 0, 1, 3), 0);
  OShmPtr<char> data;
  data.Allocate(4);
  (void)subject.SetData(kObserver, data);
  (void)subject.NotifyObserver(kObserver);
  EXPECT_EQ(data.Region()->NumberOfReference(), 2);
  ASSERT_EQ(Ready(objcommDEASSERT_READY), 0);
  EXPECT_EQ(data.Region()->NumberOfReference(), 1);
  EXPECT_EQ(subject.ReadyStatus(kObserver), -1);
  EXPECT_EQ(subject.RemainBuffer(kObserver), 13);
  EXPECT_FALSE(std::as_const(subject).findObserver(kObserver)->Record().TakesNextData());
  (void)subject.SetData(kObserver, data);
  EXPECT_EQ(data.Region()->NumberOfReference(), 1);
  EXPECT_EQ(subject.IsAllReady(), 0 + 0);  // deasserted observers neither count nor block
  EXPECT_EQ(subject.IsAnyReady(), 0);
}

TEST_F(Subject, DropStatusesWhenTheBufferIsFull) {
  const struct {
    uint32_t bufferSize, minUnits, maxUnits;
    OStatus status;
    const char* line;
    // clang-format off
  } cases[] = {
      {3, 2, 3, 28,
       "Fatal Error: Data thrown away before reaching minimum size.\n\tSetData((OID:0xc8 ,Sel:21))\n"},
      {3, 1, 3, 25,
       "Error: Data is thrown away before reaching maximum size.\n\tSetData((OID:0xc8 ,Sel:21))\n"},
      {0, 1, 1, 0, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    qbxtest::CommKernel();
    OSubject s;
    EXPECT_EQ(s.SetReadyEntry(kReady), oSUCCESS);
    EXPECT_EQ(s.SetBufferSize(c.bufferSize), oSUCCESS);
    OControlMessage m;
    m.command = objcommCMD_ADD;
    m.observer = kObserver;
    m.minUnits = c.minUnits;
    m.maxUnits = c.maxUnits;
    kernel.sender = kObserver;
    ASSERT_EQ(s.ControlHandler(m, 0), 0);
    OShmPtr<char> first, second;
    first.Allocate(1);
    second.Allocate(1);
    (void)s.SetData(kObserver, first);
    (void)s.NotifyObserver(kObserver);
    kernel.console.clear();
    EXPECT_EQ(s.SetData(kObserver, second), c.status);
    EXPECT_EQ(kernel.console, c.line);
    EXPECT_EQ(first.Region()->NumberOfReference(), 1);   // the oldest unit was dropped
    EXPECT_EQ(second.Region()->NumberOfReference(), 2);  // the new data is queued
  }
}

TEST_F(Subject, TooSmallBufferQueuesNothingAndReleasesNothing) {
  EXPECT_EQ(subject.SetBufferSize(2), oSUCCESS);
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
  OShmPtr<char> data;
  data.Allocate(1);
  EXPECT_EQ(subject.SetData(kObserver, data), 0);
  EXPECT_EQ(subject.SetData(kObserver, data), 28);  // the open unit's entry is dropped
  EXPECT_EQ(data.Region()->NumberOfReference(), 2);
}

TEST_F(Subject, NotifyPacksWholeUnitsBelowFourteenItems) {
  ASSERT_EQ(subject.SetNotifyUnitSize(5), 0);  // 3 units of 5 items and a separator: 18 entries
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver, 0, 1, 3), 0);
  for (char unit : std::string("xyz")) {
    for (int i = 0; i < 5; ++i) (void)subject.SetData(kObserver, &unit, 1);
    (void)subject.NotifyObserver(kObserver);
  }
  EXPECT_EQ(subject.NotifyObserver(kObserver), 0);  // nothing queued since the last close
  ASSERT_EQ(Ready(objcommASSERT_READY), 0);
  ASSERT_EQ(kernel.sent.size(), 1u);
  EXPECT_EQ(Payload(kernel.sent[0]), "xxxxxyyyyy");
  EXPECT_EQ(kernel.sent[0].bytes.size(), 16u + 16u * 10u);
  EXPECT_EQ(Words(kernel.sent[0].bytes)[3], 0x0002000A);
  EXPECT_EQ(subject.RemainBuffer(kObserver), 18 - 6 - 1);
}

// A notify that could not be sent counts as sent (the observer is not ready until it asserts
// again), and the references its items held go at once: no observer will ever hand them back.
TEST_F(Subject, FailedSendCountsAsSentAndReleasesItsRegions) {
  for (int32_t add : {objcommCMD_ADD, objcommCMD_ADD_V10}) {
    SCOPED_TRACE(add);
    kernel.console.clear();
    kernel.sendStatus = 0;
    ASSERT_EQ(Control(add, kObserver), 0);
    ASSERT_EQ(Ready(objcommASSERT_READY), 0);
    OShmPtr<char> data;
    data.Allocate(4);
    ASSERT_EQ(subject.SetData(kObserver, data), 0);
    EXPECT_EQ(data.Region()->NumberOfReference(), 2);
    kernel.sendStatus = 3;
    EXPECT_EQ(subject.NotifyObserver(kObserver), 2);
    EXPECT_EQ(subject.ReadyStatus(kObserver), 0);
    EXPECT_EQ(data.Region()->NumberOfReference(), 1);
    EXPECT_EQ(kernel.console,
              "Error ! OSubject(OID:0x64 ,Sel:11)::SendNotify()\n\tSend() failed.[3]\n");
    ASSERT_EQ(Control(objcommCMD_REMOVE, kObserver), 0);
    EXPECT_EQ(data.Region()->NumberOfReference(), 1);
  }
}

TEST_F(Subject, RemoveForgetsTheObserverAndReleasesItsQueue) {
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
  OShmPtr<char> data;
  data.Allocate(1);
  (void)subject.SetData(kObserver, data);
  EXPECT_EQ(Control(objcommCMD_REMOVE, kObserver), 0);
  EXPECT_EQ(subject.NumberOfObservers(), 0);
  EXPECT_EQ(data.Region()->NumberOfReference(), 1);
  EXPECT_EQ(subject.SetData(kObserver, data), 4);
  EXPECT_EQ(Control(objcommCMD_REMOVE, kObserver), 0);
  EXPECT_EQ(kernel.console,
            "OSubject(OID:0x64 ,Sel:11)::findObserver()\n\tNo such observer registered: (OID:0xc8 "
            ",Sel:21)\n"
            "OSubject(OID:0x64 ,Sel:11)::findObserver()\n\tNo such observer registered: (OID:0xc8 "
            ",Sel:21)\n");
}

// The service manager removes the observers of an object that died: every record of that object
// goes with the regions queued for it and sent to it, since nobody will hand those back. Only the
// object found as "OServiceManager" may remove another object's observers, and only with a remove.
TEST_F(Subject, TheServiceManagerRemovesEveryObserverOfADeadObject) {
  constexpr OServiceEntry kSecond{200, 22};
  kernel.names["OServiceManager"] = {7, -1};
  ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
  ASSERT_EQ(Control(objcommCMD_ADD_V10, kSecond), 0);
  ASSERT_EQ(Control(objcommCMD_ADD, kOther), 0);
  for (OServiceEntry observer : {kObserver, kSecond, kOther}) {
    OReadyMessage ready;
    ready.command = objcommASSERT_READY;
    ready.observer = observer;
    if (observer == kSecond) ready.type = objcommREADY_V10;
    kernel.sender = {observer.oid, 0};
    ASSERT_EQ(subject.ReadyHandler(ready), 0);
  }
  OShmPtr<char> data;
  data.Allocate(4);
  ASSERT_EQ(subject.SetData(data), 0);
  ASSERT_EQ(subject.NotifyObservers(), 0);  // sent to all three
  ASSERT_EQ(subject.SetData(data), 0);      // and queued for all three
  EXPECT_EQ(data.Region()->NumberOfReference(), 7);
  kernel.replies.clear();

  auto remove = [&](OID sender, int32_t command) {
    OControlMessage m;
    m.command = command;
    m.observer = {200, -1};
    kernel.sender = {sender, -1};
    return subject.ControlHandler(m, 0);
  };
  // Another object, or the service manager with anything but a remove, is refused.
  kernel.console.clear();
  EXPECT_EQ(remove(300, objcommCMD_REMOVE), 4);
  EXPECT_EQ(remove(7, objcommCMD_ADD), 4);
  EXPECT_EQ(
      kernel.console,
      "Error ! OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n\tSender (OID:0x12c ,Sel:4294967295) "
      "is not the observer (OID:0xc8 ,Sel:4294967295)\n"
      "Error ! OSubject(OID:0x64 ,Sel:11)::ControlHandler()\n\tSender (OID:0x7 ,Sel:4294967295) "
      "is not the observer (OID:0xc8 ,Sel:4294967295)\n");
  EXPECT_EQ(subject.NumberOfObservers(), 3);

  EXPECT_EQ(remove(7, objcommCMD_REMOVE), 0);
  ASSERT_EQ(kernel.replies.size(), 3u);
  EXPECT_EQ(Words(kernel.replies[2].bytes), (std::vector<int32_t>{13, 0, 100, 11, 4}));
  EXPECT_EQ(subject.NumberOfObservers(), 1);
  EXPECT_EQ(subject.begin()->Entry(), kOther);
  EXPECT_EQ(data.Region()->NumberOfReference(), 3);  // kOther's sent and queued data
  // Nothing of the dead object is left to remove.
  EXPECT_EQ(remove(7, objcommCMD_REMOVE), 0);
  EXPECT_EQ(subject.NumberOfObservers(), 1);
  kernel.names.clear();
  EXPECT_EQ(remove(7, objcommCMD_REMOVE), 4);  // no service manager to be found
}

// A subject of the test's own, destroyed before the test ends.
struct SubjectLifetime : Subject {
  void TearDown() override {
    target = &subject;
    kernel.sent.clear();
    kernel.replies.clear();
    kernel.console.clear();
  }
};

// A destroyed subject gives up the references of data only queued; a region sent and not handed
// back, to a new observer or locked for an old one, stays taken: its observer may still read it.
TEST_F(SubjectLifetime, DestructionReleasesOnlyTheQueuedRegions) {
  OShmPtr<char> data;
  data.Allocate(4);
  {
    OSubject own;
    EXPECT_EQ(own.SetReadyEntry(kReady), oSUCCESS);
    target = &own;
    ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
    ASSERT_EQ(Ready(objcommASSERT_READY, {}, kObserver), 0);
    ASSERT_EQ(Control(objcommCMD_ADD_V10, kOther), 0);
    ASSERT_EQ(Ready(objcommASSERT_READY, {}, kOther, objcommREADY_V10), 0);
    ASSERT_EQ(own.SetData(data), 0);
    ASSERT_EQ(own.NotifyObservers(), 0);  // sent to both, held until handed back
    ASSERT_EQ(own.SetData(data), 0);      // queued for both
    EXPECT_EQ(data.Region()->NumberOfReference(), 5);
  }
  EXPECT_EQ(data.Region()->NumberOfReference(), 3);  // the test's and the two sent
}

// An observer removed while holding sent regions it never handed back: the subject keeps their
// references, also when it is destroyed; only the observer's object's death gives them up.
TEST_F(SubjectLifetime, RegionsSentToARemovedObserverStayTakenAfterDestruction) {
  OShmPtr<char> data;
  data.Allocate(4);
  {
    OSubject own;
    EXPECT_EQ(own.SetReadyEntry(kReady), oSUCCESS);
    target = &own;
    ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
    ASSERT_EQ(Ready(objcommASSERT_READY), 0);
    ASSERT_EQ(own.SetData(data), 0);
    ASSERT_EQ(own.NotifyObservers(), 0);
    ASSERT_EQ(Control(objcommCMD_REMOVE, kObserver), 0);
    EXPECT_EQ(own.NumberOfObservers(), 0);
    EXPECT_EQ(data.Region()->NumberOfReference(), 2);  // the observer may still read it
  }
  EXPECT_EQ(data.Region()->NumberOfReference(), 2);
}

// A block stays the subject's until every observer has handed it back, so a block still in an
// observer's hands is never reused: after the subject is gone, allocations of the block's size
// class get the block of data that was only queued (released) and then a new one, never the
// block sent and not handed back.
TEST_F(SubjectLifetime, ABlockStillInAnObserversHandsIsNeverReused) {
  struct Place {
    int32_t memID;
    uint32_t offset;
    bool operator==(const Place&) const = default;
  };
  auto placeOf = [](const OShmPtrBase& p) {
    return Place{p.Region()->MemID(), p.Region()->Offset()};
  };
  Place sent{}, queued{};
  {
    OSubject own;
    EXPECT_EQ(own.SetReadyEntry(kReady), oSUCCESS);
    target = &own;
    ASSERT_EQ(Control(objcommCMD_ADD, kObserver), 0);
    ASSERT_EQ(Ready(objcommASSERT_READY), 0);
    ASSERT_EQ(own.SetData(kObserver, "sent", 5), 0);
    ASSERT_EQ(own.NotifyObserver(kObserver), 0);
    ASSERT_EQ(kernel.sent.size(), 1u);
    ONotifyMessage m;
    std::memcpy(&m, kernel.sent[0].bytes.data(), kernel.sent[0].bytes.size());
    sent = {m.items[0].memID, m.items[0].offset};

    OShmPtr<char> data;
    data.Allocate(5);
    queued = placeOf(data);
    ASSERT_EQ(own.SetData(kObserver, data), 0);  // the observer has not asserted ready again
    ASSERT_EQ(own.NotifyObserver(kObserver), 0);
    EXPECT_EQ(kernel.sent.size(), 1u);
  }
  OShmPtr<char> first, second;
  first.Allocate(5);
  second.Allocate(5);
  EXPECT_EQ(placeOf(first), queued);
  EXPECT_FALSE(placeOf(first) == sent);
  EXPECT_FALSE(placeOf(second) == sent);
}

}  // namespace
