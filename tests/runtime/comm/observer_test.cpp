/*
 * Checks the observer's side of the protocol against the fake kernel: connecting, taking notifies,
 * handing regions back with ready messages, and disconnecting. The fixture plays the service
 * manager and the subject: a canned control reply answers the add, and kernel.sender decides who a
 * message appears to come from. Tests therefore switch the sender between connect and notify, and
 * read results from the recorded messages, replies, console text and log. Regions taken by a
 * notify stay in the observer's store until a ready returns them or a disconnect drops them.
 */
#include "runtime/comm/oobserver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/comm/osubject.h"
#include "tests/runtime/comm/comm_kernel.h"

namespace {

constexpr OServiceEntry kManager{50, 4};
// The expected console lines print this entry as OID 0x64, Sel 21.
constexpr OServiceEntry kNotify{100, 21};
// A connect message names the subject by this control entry, while notify messages name it by the
// ready entry that its control reply supplied. Mixing up the two makes a lookup miss.
constexpr OServiceEntry kSubjectControl{200, 11};
constexpr OServiceEntry kSubjectReady{200, 12};
// The kernel names the sending object; the selector of a true sender is not used.
constexpr OServiceEntry kSubjectObject{200, -1};

// Signed words let the tests write -1 directly; bytes beyond the last full word are dropped.
std::vector<int32_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<int32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

OConnectMessage Connect(uint32_t command, OServiceEntry subject = kSubjectControl) {
  OConnectMessage m;
  m.command = command;
  m.subject = subject;
  std::strcpy(m.name, "Channel3");
  return m;
}

struct Observer : ::testing::Test {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  OObserver observer;
  // Word 1 is the subject's status, words 2 and 3 its ready entry, and word 4 its version, where
  // -1 stands for an old subject. Tests edit these words before connecting to choose how the
  // subject answers.
  std::vector<int32_t> controlReply{13, 0, 200, 12, 4};

  void SetUp() override {
    kernel.names["OServiceManager"] = kManager;
    kernel.sender = kManager;
    // The lambda reads controlReply at the time of the call, so a change made after SetUp still
    // reaches the next connect.
    kernel.onReceive = [this](RBoxID, void* buffer, size_t size, uint32_t* received) {
      std::memcpy(buffer, controlReply.data(), std::min(size, controlReply.size() * 4));
      if (received) *received = 20;
      return 0;
    };
    EXPECT_EQ(observer.SetNotifyEntry(kNotify), oSUCCESS);
  }

  // A notify message from the subject with one item per region of the given sizes.
  ONotifyMessage Notify(const std::vector<MemoryRegionID>& regions, uint32_t size = 8) {
    ONotifyMessage m;
    m.subject = kSubjectReady;
    for (MemoryRegionID id : regions) {
      // Handles count up from 1000 by position, so a returned handle tells which item it was.
      // Items are written without a bounds check, and 13 is the most a message takes. Each one
      // starts at offset 16, so a region needs at least 24 bytes for the default size.
      m.items[m.numOfData] =
          ONotifyItem{static_cast<ORegionHandle>(1000 + m.numOfData), id, 16, size};
      ++m.numOfData;
    }
    m.numOfNotify = 1;
    return m;
  }

  // A notify message as the subject's object sends it; the kernel's sender is restored after.
  OStatus FromSubject(const ONotifyMessage& m, ONotifyEvent* event) {
    // Connects are accepted only from the service manager, so the old sender has to come back for
    // a later ConnectHandler call to work.
    const OServiceEntry before = kernel.sender;
    kernel.sender = kSubjectObject;
    const OStatus status = observer.NotifyHandler(m, event);
    kernel.sender = before;
    return status;
  }

  std::vector<int32_t> LastReadyHandles() {
    // The five words skipped are type, command, the observer's two entry words and the count. This
    // suits the current format only: an old-format ready carries a region id and an offset for
    // each item instead of one handle. The last message sent must be a ready.
    std::vector<int32_t> w = Words(kernel.sent.back().bytes);
    return std::vector<int32_t>(w.begin() + 5, w.end());
  }
};

TEST_F(Observer, ConnectAddsItselfWithAControlMessage) {
  ASSERT_EQ(observer.SetSkip(1), 0);
  EXPECT_EQ(observer.ConnectHandler(Connect(0), 0), 0);
  ASSERT_EQ(kernel.sent.size(), 1u);
  EXPECT_TRUE(kernel.sent[0].withReplyBox);
  EXPECT_EQ(kernel.sent[0].target, kSubjectControl);
  ASSERT_EQ(kernel.sent[0].bytes.size(), 156u);
  // Type 12 and command 7 are followed by the observer's entry, the skip of 1 set above, and the
  // minimum and maximum units, both 1. The name then starts at word 7 as little-endian text.
  std::vector<int32_t> w = Words(kernel.sent[0].bytes);
  EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 9),
            (std::vector<int32_t>{12, 7, 100, 21, 1, 1, 1, 0x6E616843, 0x336C656E}));  // "Channel3"
  ASSERT_EQ(kernel.replies.size(), 1u);
  // The second word of the reply to the manager is the connect result, here 0 for success.
  EXPECT_EQ(Words(kernel.replies[0].bytes), (std::vector<int32_t>{2, 0}));
  ASSERT_EQ(observer.NumberOfSubjects(), 1);
  EXPECT_EQ(observer.begin()->readyEntry, kSubjectReady);
  EXPECT_EQ(observer.begin()->version, objcommVERSION22);
  // Once a subject is connected, both settings are refused with 7, because the subject already
  // received them in the add message and would go on using the old values.
  EXPECT_EQ(observer.SetSkip(0), 7);
  EXPECT_EQ(observer.SetNotifyEntry({1, 1}), 7);
}

TEST_F(Observer, OldSubjectIsAskedAgainWithTheOldCommand) {
  // Version -1 makes the observer send a second control message with command 1 in place of 7, and
  // record the connection as the old version. Both requests get this same canned answer.
  controlReply = {13, 0, 200, 12, -1};
  EXPECT_EQ(observer.ConnectHandler(Connect(0), 0), 0);
  ASSERT_EQ(kernel.sent.size(), 2u);
  EXPECT_EQ(Words(kernel.sent[1].bytes)[1], 1);
  EXPECT_EQ(observer.begin()->version, objcommVERSION10);
}

TEST_F(Observer, ConnectRefusals) {
  const struct {
    const char* name;
    OServiceEntry sender;
    unsigned long userResult;
    int32_t subjectStatus;
    OStatus status;
    std::vector<int32_t> reply;  // empty: no reply
    const char* line;
    // clang-format off
  } cases[] = {
      {"not the service manager", {77, 3}, 0, 0, 4, {},
       "Error ! OObserver(OID:0x64 ,Sel:21)::ConnectHandler()\n"
       "\tConnect message not sent by the service manager: (OID:0x4d ,Sel:3)\n"},
      {"connect hook refuses", kManager, 5, 0, 0, {2, 5}, ""},
      {"subject refuses", kManager, 0, 19, 0, {2, 0},
       "Error ! OObserver(OID:0x64 ,Sel:21)::ConnectHandler\n\tAddObserver refused by Subject. OStatus = 19\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Every case gets a new observer, so a connection from one case cannot hide a refusal in the
    // next.
    SCOPED_TRACE(c.name);
    qbxtest::CommKernel();
    kernel.names["OServiceManager"] = kManager;
    // Resetting the kernel makes it necessary to install the sender and the receive answer again.
    // SetUp also sets the notify entry of the fixture's observer, which works only while that
    // observer has no subject; a connected one would return 7.
    SetUp();
    OObserver o;
    EXPECT_EQ(o.SetNotifyEntry(kNotify), oSUCCESS);
    kernel.sender = c.sender;
    // The reply vector belongs to the fixture and outlives a case, so each case writes its own
    // status.
    controlReply[1] = c.subjectStatus;
    EXPECT_EQ(o.ConnectHandler(Connect(0), c.userResult), c.status);
    // A refusal by the hook or by the subject still returns 0 from the handler and still answers
    // the manager; only the missing subject shows that no connection was made.
    EXPECT_EQ(o.NumberOfSubjects(), 0);
    if (c.reply.empty()) {
      EXPECT_TRUE(kernel.replies.empty());
    } else {
      ASSERT_EQ(kernel.replies.size(), 1u);
      EXPECT_EQ(Words(kernel.replies[0].bytes), c.reply);
    }
    EXPECT_EQ(kernel.console, c.line);
  }
}

TEST_F(Observer, ConnectStatusesBeforeAnyMessage) {
  OConnectMessage wrong = Connect(0);
  // A wrong type gives 12 and a missing notify entry gives 18. Both stop before anything is sent,
  // so the manager gets no reply either.
  wrong.type = 7;
  EXPECT_EQ(observer.ConnectHandler(wrong, 0), 12);
  OObserver unset;
  EXPECT_EQ(unset.ConnectHandler(Connect(0), 0), 18);
  EXPECT_TRUE(kernel.sent.empty());
  EXPECT_TRUE(kernel.replies.empty());
  EXPECT_EQ(kernel.console,
            "Fatal Error ! OObserver(OID:0x64 ,Sel:21)::ConnectHandler()\n\tWrong type of message\n"
            "Error ! OObserver(OID:0xffffffff ,Sel:4294967295)::ConnectHandler()\n"
            "\tNotifyEntry is not set yet.\n");
}

TEST_F(Observer, DisconnectFindsItsSubjectByTheEntryTheConnectNamed) {
  ASSERT_EQ(observer.ConnectHandler(Connect(0), 0), 0);
  MemoryRegionID id = kernel.MakeForeignRegion(64);
  ONotifyEvent event;
  ASSERT_EQ(FromSubject(Notify({id}), &event), 0);
  EXPECT_EQ(observer.Data().Size(), 1u);

  // Disconnecting from an entry that was never connected succeeds quietly: the sent count stays at
  // one, the original add.
  EXPECT_EQ(observer.ConnectHandler(Connect(1, {999, 1}), 0), 0);  // not connected there
  EXPECT_EQ(kernel.sent.size(), 1u);
  EXPECT_EQ(observer.ConnectHandler(Connect(1), 0), 0);
  ASSERT_EQ(kernel.sent.size(), 2u);
  EXPECT_EQ(kernel.sent[1].target, kSubjectControl);
  // Command 8 asks the subject to remove the observer. The region still in the store is dropped
  // with the connection.
  EXPECT_EQ(Words(kernel.sent[1].bytes)[1], 8);
  EXPECT_EQ(observer.NumberOfSubjects(), 0);
  EXPECT_EQ(observer.Data().Size(), 0u);

  // A notification still on its way from the former subject is nobody's now: nothing is kept
  // that no ready could ever hand back.
  ONotifyEvent late;
  EXPECT_EQ(FromSubject(Notify({id}), &late), 4);
  EXPECT_EQ(observer.Data().Size(), 0u);
  EXPECT_EQ(late.NumOfData(), 0);
}

TEST_F(Observer, ReadyHandsBackWhatTheObjectReleasedThirteenAtATime) {
  ASSERT_EQ(observer.ConnectHandler(Connect(0), 0), 0);
  EXPECT_EQ(observer.SendReadyAll(objcommASSERT_READY), 0);
  EXPECT_EQ(Words(kernel.sent.back().bytes), (std::vector<int32_t>{261, 3, 100, 21, 0}));
  EXPECT_EQ(kernel.sent.back().target, kSubjectReady);

  MemoryRegionID id = kernel.MakeForeignRegion(64);
  std::strcpy(static_cast<char*>(kernel.RegionBase(id)) + 16, "payload");
  ONotifyEvent event;
  ASSERT_EQ(FromSubject(Notify({id, id, id}), &event), 0);
  EXPECT_STREQ(static_cast<const char*>(event.Data(1)), "payload");
  EXPECT_EQ(event.SenderID(), kSubjectReady);
  event.RCData(1)->AddReference();  // the object keeps the second region

  EXPECT_EQ(observer.SendReady(objcommASSERT_READY, kSubjectReady), 0);
  // Handle 1001 is left out because the object still holds a reference to it. The others have only
  // the store's reference, so they go back, newest first.
  EXPECT_EQ(LastReadyHandles(), (std::vector<int32_t>{1002, 1000}));
  RCRegion* kept = event.RCData(1);
  kept->RemoveReference();
  (void)observer.SendReadyAll(objcommASSERT_READY);
  // With the object's reference gone, the next ready picks up the region without any further call.
  EXPECT_EQ(LastReadyHandles(), (std::vector<int32_t>{1001}));

  // Two notifies leave 15 regions waiting. One ready carries at most 13 handles, so the other two
  // wait for the next one; a deassert hands regions back just as an assert does.
  ONotifyMessage many = Notify(std::vector<MemoryRegionID>(13, id));
  ASSERT_EQ(FromSubject(many, &event), 0);
  ASSERT_EQ(FromSubject(Notify({id, id}), &event), 0);
  (void)observer.SendReadyAll(objcommDEASSERT_READY);
  EXPECT_EQ(Words(kernel.sent.back().bytes)[1], 4);
  EXPECT_EQ(LastReadyHandles().size(), 13u);
  (void)observer.SendReadyAll(objcommASSERT_READY);
  EXPECT_EQ(LastReadyHandles().size(), 2u);
  // All 18 items of the three notifies lie in one memory region, which is attached once and stays
  // mapped even after its items have gone back.
  EXPECT_EQ(std::count(kernel.log.begin(), kernel.log.end(), "AttachMemoryRegion"), 1);
}

TEST_F(Observer, MalformedNotifyMessagesAreRefused) {
  ASSERT_EQ(observer.ConnectHandler(Connect(0), 0), 0);
  MemoryRegionID id = kernel.MakeForeignRegion(64);
  ONotifyEvent event;
  ONotifyMessage tooMany = Notify({id});
  // A count above 13 refuses the whole message, so not even its valid first item is stored.
  tooMany.numOfData = 14;
  EXPECT_EQ(FromSubject(tooMany, &event), 12);
  EXPECT_EQ(observer.Data().Size(), 0u);

  ONotifyMessage outside = Notify({id, id}, 8);
  outside.items[1].size = 49;  // 16 + 49 > 64
  // Here only the second item is bad, ending at 65 in a region of 64 bytes. The status is 12, yet
  // the first item stays readable, so a failed status does not mean an empty event.
  EXPECT_EQ(FromSubject(outside, &event), 12);
  EXPECT_NE(event.Data(0), nullptr);
  EXPECT_EQ(event.Data(1), nullptr);
  EXPECT_EQ(observer.Data().Size(), 2u);  // its handle still goes back

  ONotifyMessage wrong;
  wrong.type = 3;
  EXPECT_EQ(FromSubject(wrong, &event), 12);
  EXPECT_EQ(
      kernel.console,
      "Error ! OObserver(OID:0x64 ,Sel:21)::NotifyHandler()\n\tToo many items [14]\n"
      "Error ! OObserver(OID:0x64 ,Sel:21)::NotifyHandler()\n\tData outside region(" +
          std::to_string(id) +
          ", 16, 49)\n"
          "Error ! OObserver(OID:0x64 ,Sel:21)::NotifyHandler()\n\tWrong type of message[3]\n");
}

// A notify message is taken only from a subject the observer is connected to, and only when the
// kernel says that subject's object sent it. A refused one maps nothing and keeps nothing: the
// object gets an empty event and owes no region back.
TEST_F(Observer, NotifyMessagesAreTakenOnlyFromTheConnectedSubject) {
  const std::string prefix = "Error ! OObserver(OID:0x64 ,Sel:21)::NotifyHandler()\n\tSender ";
  // OID 300 prints as 0x12c and 200 as 0xc8; the kernel's sender carries selector -1, printed as
  // 4294967295.
  const std::string impostor =
      prefix + "(OID:0x12c ,Sel:4294967295) is not the subject " + "(OID:0xc8 ,Sel:12)\n";
  const std::string unconnected = " names a subject that is not connected: ";
  struct Case {
    const char* name;
    bool connected;        // to the subject (200, 12)
    OServiceEntry sender;  // the kernel's true sender
    OServiceEntry named;   // the subject the message names
    bool oldFormat;
    OStatus status;
    std::string line;
  };
  const Case cases[] = {
      {"the connected subject", true, {200, -1}, {200, 12}, false, 0, ""},
      {"the connected subject, old format", true, {200, -1}, {200, 12}, true, 0, ""},
      {"another object naming the subject", true, {300, -1}, {200, 12}, false, 4, impostor},
      {"the same, old format", true, {300, -1}, {200, 12}, true, 4, impostor},
      {"another object naming itself",
       true,
       {300, -1},
       {300, 12},
       false,
       4,
       prefix + "(OID:0x12c ,Sel:4294967295)" + unconnected + "(OID:0x12c ,Sel:12)\n"},
      {"the subject's object naming another entry",
       true,
       {200, -1},
       {200, 13},
       false,
       4,
       prefix + "(OID:0xc8 ,Sel:4294967295)" + unconnected + "(OID:0xc8 ,Sel:13)\n"},
      {"the subject before any connection",
       false,
       {200, -1},
       {200, 12},
       false,
       4,
       prefix + "(OID:0xc8 ,Sel:4294967295)" + unconnected + "(OID:0xc8 ,Sel:12)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The connect below needs the manager as sender, and the previous case left its own sender in
    // place.
    kernel.sender = kManager;
    // The version in the control reply settles which message format the connection uses.
    controlReply[4] = c.oldFormat ? -1 : 4;
    OObserver o;
    EXPECT_EQ(o.SetNotifyEntry(kNotify), oSUCCESS);
    if (c.connected) {
      ASSERT_EQ(o.ConnectHandler(Connect(0), 0), 0);
    }
    const MemoryRegionID id = kernel.MakeForeignRegion(64);
    ONotifyMessage current = Notify({id});
    current.subject = c.named;
    ONotifyMessageV10 old;
    old.subject = c.named;
    (void)old.SetData({id, 16});
    old.numOfData = 1;
    // The handler has one parameter type for both formats, so an old message is passed through a
    // cast with its bytes unchanged.
    const ONotifyMessage& message =
        c.oldFormat ? reinterpret_cast<const ONotifyMessage&>(old) : current;
    // Cleared after the connect, so the console and the attach count below cover the notify alone.
    kernel.console.clear();
    kernel.log.clear();
    kernel.sender = c.sender;
    ONotifyEvent event;
    EXPECT_EQ(o.NotifyHandler(message, &event), c.status);
    EXPECT_EQ(kernel.console, c.line);
    const bool taken = c.status == 0;
    EXPECT_EQ(event.NumOfData(), taken ? 1 : 0);
    // A refused message leaves the event's sender at its unset value instead of the subject it
    // named.
    EXPECT_EQ(event.SenderID(), (taken ? c.named : OServiceEntry{-1, -1}));
    EXPECT_EQ(o.Data().Size(), taken ? 1u : 0u);
    EXPECT_EQ(std::count(kernel.log.begin(), kernel.log.end(), "AttachMemoryRegion"), taken);
    if (c.connected) {
      // The next ready hands back the taken region and nothing of a refused one.
      (void)o.SendReadyAll(objcommASSERT_READY);
      // Word 4 is the number of returned items in both ready formats, so one check serves all the
      // connected cases.
      EXPECT_EQ(Words(kernel.sent.back().bytes)[4], taken ? 1 : 0);
    }
    // The record of mapped regions is static and outlives the observer, so this case removes its
    // own entry.
    MemoryMapAgent::Forget(id);
  }
}

TEST_F(Observer, OldNotifyItemsAndTheirReturn) {
  controlReply = {13, 0, 200, 12, -1};
  ASSERT_EQ(observer.ConnectHandler(Connect(0), 0), 0);
  MemoryRegionID id = kernel.MakeForeignRegion(64);
  ONotifyMessageV10 m;
  m.subject = kSubjectReady;
  (void)m.SetData({id, 32});
  // An item with tag 1 carries its data inside the message: a size of 4, then the bytes, which
  // read "DCBA" in little-endian memory. The reference item before it takes 12 bytes, so this one
  // starts at 12 and the next at 24.
  int32_t inlineItem[3] = {1, 4, 0x41424344};
  std::memcpy(m.area + m.length, inlineItem, sizeof inlineItem);
  m.length += sizeof inlineItem;
  m.numOfData = 2;
  ONotifyEvent event;
  ASSERT_EQ(FromSubject(reinterpret_cast<const ONotifyMessage&>(m), &event), 0);
  EXPECT_EQ(event.Data(0), static_cast<char*>(kernel.RegionBase(id)) + 32);
  EXPECT_EQ(std::memcmp(event.Data(1), "DCBA", 4), 0);
  // Inline data has no shared region behind it, so the event holds it in a region of the owned
  // kind.
  EXPECT_EQ(event.RCData(1)->GetType(), RCRegion::kOwned);
  (void)observer.SendReadyAll(objcommASSERT_READY);
  std::vector<int32_t> w = Words(kernel.sent.back().bytes);
  // Only the reference item is returned, as its region id and offset 32; the inline item owes the
  // subject nothing.
  EXPECT_EQ(w, (std::vector<int32_t>{14, 3, 100, 21, 1, id, 32}));

  m.length = 200;  // claims more than the items hold
  int32_t overrun[2] = {1, 500};
  // The third item claims 500 bytes from position 24, far beyond the stated length of 200, and the
  // error names that position.
  std::memcpy(m.area + 24, overrun, sizeof overrun);
  m.numOfData = 3;
  EXPECT_EQ(FromSubject(reinterpret_cast<const ONotifyMessage&>(m), &event), 12);
  EXPECT_EQ(
      kernel.console,
      "Error ! OObserver(OID:0x64 ,Sel:21)::NotifyHandler()\n\tItem runs past its area [24]\n");
}

TEST_F(Observer, SendReadyAllWithoutSubjectIs2) {
  // Both forms return 2 without a subject, and neither sends a message.
  EXPECT_EQ(observer.SendReadyAll(objcommASSERT_READY), 2);
  EXPECT_EQ(observer.SendReady(objcommASSERT_READY, kSubjectReady), 2);
  EXPECT_TRUE(kernel.sent.empty());
}

// The best-effort ready sends what SendReadyAll or SendReady sends; a send that fails leaves the
// lines that say why, and without a subject nothing goes out and nothing is printed.
TEST_F(Observer, SendReadyBestEffortSendsOrLeavesItsReason) {
  const struct {
    const char* name;
    bool toOne;
    bool connected;
    OStatus sendStatus;
    size_t sent;  // messages the kernel took (a refused one is not recorded)
    const char* console;
  } cases[] = {
      {"all, sent", false, true, 0, 1, ""},
      {"one, sent", true, true, 0, 1, ""},
      {"all, refused", false, true, 6, 0,
       "Error ! OObserver(OID:0x64 ,Sel:21)::SendReady()\n\tSending Ready failed. sError = 6\n"},
      {"one, refused", true, true, 6, 0,
       "Error ! OObserver(OID:0x64 ,Sel:21)::SendReady()\n\tSending Ready failed. sError = 6\n"},
      {"all, no subject", false, false, 0, 0, ""},
      {"one, no subject", true, false, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have left a failing send status, which would break the connect itself.
    // The case's own status is set only once the connection stands.
    kernel.sendStatus = 0;
    OObserver fresh;
    ASSERT_EQ(fresh.SetNotifyEntry(kNotify), oSUCCESS);
    if (c.connected) {
      ASSERT_EQ(fresh.ConnectHandler(Connect(0), 0), 0);
    }
    // Drops the connect's add message, so the count below covers the ready alone.
    kernel.sent.clear();
    kernel.console.clear();
    kernel.sendStatus = c.sendStatus;
    if (c.toOne) {
      SendReadyBestEffort(fresh, objcommDEASSERT_READY, kSubjectReady);
    } else {
      SendReadyBestEffort(fresh, objcommDEASSERT_READY);
    }
    ASSERT_EQ(kernel.sent.size(), c.sent);
    if (c.sent == 1) {
      EXPECT_EQ(Words(kernel.sent.back().bytes), (std::vector<int32_t>{261, 4, 100, 21, 0}));
      EXPECT_EQ(kernel.sent.back().target, kSubjectReady);
    }
    EXPECT_EQ(kernel.console, c.console);
  }
}

TEST(DataManager, ClearAllDetachesEachRegionOnceWhenNothingUsesIt) {
  qbxtest::FakeKernel& kernel = qbxtest::CommKernel();
  MemoryRegionID a = kernel.MakeForeignRegion(64);
  MemoryRegionID b = kernel.MakeForeignRegion(64);
  MemoryMapAgent agent;
  void* base = nullptr;
  (void)agent.GetBaseAddress(a, &base);
  (void)agent.GetBaseAddress(b, &base);
  RCRegion* kept = nullptr;
  {
    // The store goes out of scope before the checks, so a second detach from its destructor would
    // show up as well.
    DataManager store;
    store.Register({1, 1}, new RCRegion(a, 0, base, 4), 1);
    store.Register({1, 1}, new RCRegion(a, 8, base, 4), 2);
    kept = new RCRegion(b, 0, base, 4);
    kept->AddReference();  // the object still holds it
    store.Register({1, 1}, kept, 3);
    store.ClearAll();
    EXPECT_EQ(store.Size(), 0u);
  }
  // Region a has two entries but is detached once, after the last of them is gone. Region b is
  // missing here because the object still holds a reference into it.
  EXPECT_EQ(kernel.detached, std::vector<MemoryRegionID>{a});
  EXPECT_EQ(MemoryMapAgent::RecordedBase(a), nullptr);
  // The count falls to 0, which shows that ClearAll gave up the store's own reference and left
  // only the object's.
  EXPECT_EQ(kept->RemoveReference(), 0);
  MemoryMapAgent::Forget(b);
}

// A subject and an observer of one object meet through the self-call mailbox.
OSubject* selfSubject = nullptr;
// An entry is a plain function that receives just the message, so it has to find the subject
// through the global pointer.
void SelfControlEntry(void* message) {
  (void)selfSubject->ControlHandler(*static_cast<OControlMessage*>(message), 0);
}

TEST_F(Observer, SelfConnectionGoesThroughTheMailbox) {
  OSubject subject;
  selfSubject = &subject;
  EXPECT_EQ(subject.SetReadyEntry({100, 12}), oSUCCESS);
  // Selector 11 is the one the connect names below; the lookup by selector finds the function
  // here, and the control message reaches the subject without the kernel.
  qbxtest::SelfEntries()[11] = &SelfControlEntry;
  EXPECT_EQ(observer.ConnectHandler(Connect(0, {100, 11}), 0), 0);
  EXPECT_TRUE(kernel.sent.empty());
  EXPECT_EQ(subject.NumberOfObservers(), 1);
  ASSERT_EQ(observer.NumberOfSubjects(), 1);
  // The ready entry comes from the real subject; the fixture's canned reply would have given OID
  // 200.
  EXPECT_EQ(observer.begin()->readyEntry, (OServiceEntry{100, 12}));

  // Data flows to itself; its own regions are not attached.
  kernel.sender = kNotify;
  OReadyMessage ready;
  ready.command = objcommASSERT_READY;
  ready.observer = kNotify;
  ASSERT_EQ(subject.ReadyHandler(ready), 0);
  ASSERT_EQ(subject.SetData("self", 5), 0);
  ASSERT_EQ(subject.NotifyObservers(), 0);
  // Only control traffic skips the kernel; the notify is sent as an ordinary message, and the test
  // carries it to the observer by hand.
  ASSERT_EQ(kernel.sent.size(), 1u);
  ONotifyMessage notify;
  std::memcpy(&notify, kernel.sent[0].bytes.data(), kernel.sent[0].bytes.size());
  ONotifyEvent event;
  // The recorded message may be shorter than the struct, so its true length is passed along.
  ASSERT_EQ(observer.NotifyHandler(notify, &event, kernel.sent[0].bytes.size()), 0);
  EXPECT_STREQ(static_cast<const char*>(event.Data(0)), "self");
  EXPECT_EQ(std::count(kernel.log.begin(), kernel.log.end(), "AttachMemoryRegion"), 0);

  // The disconnect, like the connect, is taken only from the manager, and it has to clear both
  // sides.
  kernel.sender = kManager;
  EXPECT_EQ(observer.ConnectHandler(Connect(1, {100, 11}), 0), 0);
  EXPECT_EQ(subject.NumberOfObservers(), 0);
  EXPECT_EQ(observer.NumberOfSubjects(), 0);
  EXPECT_EQ(kernel.console, "");
}

}  // namespace
