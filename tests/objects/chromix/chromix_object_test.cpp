/*
 * Runs the Chromix object against a simulated kernel, from service registration to the results its
 * observers receive. Observers subscribe by name and commands queue work, but it is the arrival of
 * a camera frame that applies a table, measures the channels and sends out results and waiting
 * replies. A peer receives something only while its observer is ready, so tests assert ready again
 * between frames. The rig records what was sent, and that record grows until a test clears it.
 */
#include "objects/chromix/chromix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/objects/chromix/camera_frame.h"
#include "tests/objects/sensing/object_rig.h"
#include "tests/support/allocation_guard.h"

namespace {

using chromixtest::CameraFrame;

constexpr OID kClient = 300;   // sends commands; its control observer is {300, 21}
constexpr OID kCamera = 400;   // sends camera frames
constexpr OID kTracker = 500;  // observes channel 5
// Matches the observer {peer, 21} that Subscribe connects for kClient. A reply needs the two to
// agree.
constexpr OServiceEntry kClientObserver{kClient, 21};

const OSystemEvent kEvent(0, nullptr, 0);

CdtCntrl Command(int32_t code, int32_t channel, OServiceEntry requester = kClientObserver) {
  CdtCntrl c{};
  c.requester = requester;
  c.command = code;
  c.channel = channel;
  for (uint32_t& r : c.table) r = 0x80808080u;
  return c;
}

CdtResults Record(const std::vector<uint8_t>& bytes) {
  CdtResults r{};
  // A failed EXPECT does not stop the test, so the copy below is limited to the shorter of the two
  // sizes.
  EXPECT_EQ(bytes.size(), sizeof r);
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

struct ChromixObject : ::testing::Test {
  // The reset is on the class, because this state is shared by all managers and outlives the
  // object of a single test.
  ChromixObject() { CdtManager::ResetCameraPrimitive(); }

  void Boot() {
    ASSERT_EQ(chromix.DoInit(kEvent), 0);
    rig.ConnectObserver(chromix.command, kClient);
    rig.ConnectObserver(chromix.image, kCamera);
    // Comes after the observers are connected, because starting asserts ready to their subjects.
    // Tests that list the readies count this one too.
    EXPECT_EQ(chromix.DoStart(kEvent), oSUCCESS);
  }
  // The peer's observer {peer, 21} connects to the results subject of `target` under `name`.
  void Subscribe(Chromix& target, OID peer, const char* name, bool ready) {
    OControlMessage m;
    m.command = objcommCMD_ADD;
    m.observer = {peer, 21};
    std::strcpy(m.name, name);
    // Set before the call, so the peer counts as the sender of the connect request. ControlResults
    // runs first, being an argument, and its answer is passed on to ControlHandler.
    rig.kernel.sender = {peer, 0};
    (void)target.results.ControlHandler(
        m, static_cast<unsigned long>(target.ControlResults(m.command, m)));
    if (ready) rig.AssertReady(target.results, peer);
  }
  void Subscribe(OID peer, const char* name, bool ready) { Subscribe(chromix, peer, name, ready); }
  // The notification is in kClient's name whatever `from` says; `from` changes just the sender
  // that the kernel reports. A smaller `size` cuts the record short.
  void Send(const CdtCntrl& c, uint32_t size = sizeof(CdtCntrl), OID from = kClient) {
    ONotifyMessage m = rig.Notification(kClient, &c, size);
    rig.kernel.sender = {from, 0};
    EXPECT_EQ(chromix.ReceiveCommand(&m), oSUCCESS);
  }
  void Frame(CameraFrame& frame) {
    ONotifyMessage m = rig.Notification(kCamera, frame.Bytes().data(),
                                        static_cast<uint32_t>(frame.Bytes().size()));
    EXPECT_EQ(chromix.ReceiveImage(&m), oSUCCESS);
  }
  std::vector<CdtResults> ReceivedBy(OID peer) {
    // Flattens the notifications into one list. It covers everything sent since the last clear, so
    // the counts in a test add up over its frames.
    std::vector<CdtResults> out;
    for (const auto& items : rig.NotificationsTo(peer)) {
      for (const auto& item : items) out.push_back(Record(item));
    }
    return out;
  }

  qbxtest::SensingRig rig;
  Chromix chromix;
};

TEST_F(ChromixObject, RegistersTwelveServicesUnderTheirNames) {
  EXPECT_EQ(chromix.DoInit(kEvent), 0);
  EXPECT_EQ(rig.registered,
            (std::vector<std::string>{
                "Chromix.Channel0.CdtResults.S", "Chromix.Channel1.CdtResults.S",
                "Chromix.Channel2.CdtResults.S", "Chromix.Channel3.CdtResults.S",
                "Chromix.Channel4.CdtResults.S", "Chromix.Channel5.CdtResults.S",
                "Chromix.Channel6.CdtResults.S", "Chromix.Channel7.CdtResults.S",
                "Chromix.Control.CdtResults.S", "Chromix.CdtTable.OCdtVectorData.S",
                "Chromix.Command.CdtCntrl.O", "Chromix.Image.OFbkImageVectorData.O"}));
  // The nine result names, Channel0 to Channel7 and Control, belong to the one results subject, so
  // four entries cover twelve services.
  EXPECT_EQ(chromix.results.ReadyEntry(), (OServiceEntry{100, 5}));
  EXPECT_EQ(chromix.tableSubject.ReadyEntry(), (OServiceEntry{100, 7}));
  EXPECT_EQ(chromix.command.NotifyEntry(), (OServiceEntry{100, 9}));
  EXPECT_EQ(chromix.image.NotifyEntry(), (OServiceEntry{100, 11}));
  EXPECT_NE(chromix.manager.TableVector(), nullptr);
  EXPECT_EQ(rig.kernel.console, "");
}

TEST_F(ChromixObject, ARefusedRegistrationIsSilentAndTheOthersGoOn) {
  // Counted from 0, this is the tenth name, the table subject. It keeps the entry {-1, -1}, while
  // the command observer registered after it still gets its usual one.
  rig.failRegistration = 9;
  EXPECT_EQ(chromix.DoInit(kEvent), 0);
  EXPECT_EQ(rig.registered.size(), 12u);
  EXPECT_EQ(chromix.tableSubject.ReadyEntry(), (OServiceEntry{-1, -1}));
  EXPECT_EQ(chromix.command.NotifyEntry(), (OServiceEntry{100, 9}));
  EXPECT_EQ(rig.kernel.console, "");
}

TEST_F(ChromixObject, AChannelObserverGetsItsChannelOncePerFrameWhileReady) {
  Boot();
  Subscribe(kTracker, "Channel5", true);
  Subscribe(kClient, "Control", true);
  Send(Command(0, 5));
  CameraFrame frame(40, 31, 640);
  // The 2 sits in the second lowest byte of the word for channels 4 to 7, so it is the count of
  // channel 5.
  frame.SetTag(0x00000042u, 2u << 8, 0);
  Frame(frame);
  std::vector<CdtResults> got = ReceivedBy(kTracker);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].requester, (OServiceEntry{0, 0}));
  EXPECT_EQ(got[0].mode, 4);
  EXPECT_EQ(got[0].status, 5);  // the table went to the hardware with this frame
  EXPECT_EQ(got[0].frameNumber, 640);
  EXPECT_EQ(got[0].tagInfo, 0x42);
  EXPECT_EQ(got[0].pixelCount, 0);  // a count of 2 but no blob in the plane: centre 0

  // Not ready again yet: the next frame sends nothing to it.
  Frame(frame);
  // Sending a result used up the tracker's ready state, so the total stays at 1.
  EXPECT_EQ(ReceivedBy(kTracker).size(), 1u);
  // A frame missed while not ready is not made up for; the next frame's result comes.
  rig.AssertReady(chromix.results, kTracker);
  EXPECT_EQ(ReceivedBy(kTracker).size(), 1u);
  Frame(frame);
  EXPECT_EQ(ReceivedBy(kTracker).size(), 2u);
  // The camera's observer re-asserts ready after every frame.
  EXPECT_EQ(rig.ReadiesTo(kCamera), (std::vector<int32_t>{3, 3, 3, 3}));
}

TEST_F(ChromixObject, RepliesLeaveWithTheNextFrameOnePerFrameNewestFirst) {
  Boot();
  Subscribe(kClient, "Control", true);
  // The first command is accepted (0), the second finds channel 1 busy (1) and the third names a
  // channel out of range (3). Read newest first, that is 3, 1, 0.
  Send(Command(0, 1));
  Send(Command(0, 1));
  Send(Command(9, 8));
  EXPECT_TRUE(ReceivedBy(kClient).empty());
  EXPECT_EQ(rig.ReadiesTo(kClient).size(), 4u);  // the Start assert and one per command

  CameraFrame frame(40, 31, 8);
  std::vector<int32_t> statuses;
  for (int i = 0; i < 3; ++i) {
    Frame(frame);
    // Each reply uses up the ready state. Without this assert the second and third frame would
    // send nothing to the client.
    rig.AssertReady(chromix.results, kClient);
  }
  for (const CdtResults& r : ReceivedBy(kClient)) {
    EXPECT_EQ(r.requester, kClientObserver);
    // The replies leave with frame 8 but do not take over its number.
    EXPECT_EQ(r.frameNumber, 0);
    statuses.push_back(r.status);
  }
  EXPECT_EQ(statuses, (std::vector<int32_t>{3, 1, 0}));
}

TEST_F(ChromixObject, OnlyTheFirstCommandOfANotificationRuns) {
  Boot();
  Subscribe(kClient, "Control", true);
  const CdtCntrl commands[3] = {Command(3, 2), Command(3, 3), Command(3, 4)};
  // The rig fills item 0. The other two are built by hand, each in its own region with the command
  // 16 bytes in, and the item must carry that same offset.
  ONotifyMessage m = rig.Notification(kClient, &commands[0], sizeof(CdtCntrl));
  for (int i = 1; i < 3; ++i) {
    const MemoryRegionID id = rig.kernel.MakeForeignRegion(sizeof(CdtCntrl) + 16);
    std::memcpy(static_cast<uint8_t*>(rig.kernel.RegionBase(id)) + 16, &commands[i],
                sizeof(CdtCntrl));
    m.items[i] = ONotifyItem{static_cast<ORegionHandle>(id), id, 16, sizeof(CdtCntrl)};
  }
  m.numOfData = 3;
  m.numOfNotify = 1;
  rig.kernel.sender = {kClient, 0};
  EXPECT_EQ(chromix.ReceiveCommand(&m), oSUCCESS);
  EXPECT_EQ(chromix.manager.Mode(2), 3);
  // 4 is the mode a channel starts with, so the second and third command had no effect.
  EXPECT_EQ(chromix.manager.Mode(3), 4);
  EXPECT_EQ(chromix.manager.Mode(4), 4);
}

// Two identities are tested apart. The kernel's sender must be the object the notification comes
// from, or the command is not run at all. The requester inside the record decides about the reply
// alone: {301, 21} sent by the client is executed but not answered.
TEST_F(ChromixObject, RefusedAndUnansweredCommands) {
  struct Case {
    const char* what;
    uint32_t size;
    OID from;  // the object that sent the notification in the client's name
    OServiceEntry requester;
    bool executed, replied;
  } cases[] = {
      {"whole record from its requester", sizeof(CdtCntrl), kClient, kClientObserver, true, true},
      {"record shorter than a command", sizeof(CdtCntrl) - 4, kClient, kClientObserver, false,
       false},
      {"requester of another object", sizeof(CdtCntrl), kClient, {301, 21}, true, false},
      {"the client's notification sent by another object", sizeof(CdtCntrl), 301, kClientObserver,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.kernel.sent.clear();
    Chromix fresh;
    ASSERT_EQ(fresh.DoInit(kEvent), 0);
    rig.ConnectObserver(fresh.command, kClient);
    rig.ConnectObserver(fresh.image, kCamera);
    Subscribe(fresh, kClient, "Control", true);

    const CdtCntrl command = Command(3, 6, c.requester);
    ONotifyMessage m = rig.Notification(kClient, &command, c.size);
    // Set last, because Subscribe has already left its own peer as the kernel's sender.
    rig.kernel.sender = {c.from, 0};
    EXPECT_EQ(fresh.ReceiveCommand(&m), oSUCCESS);
    EXPECT_EQ(fresh.manager.Mode(6), c.executed ? 3 : 4);
    CameraFrame frame(40, 31);
    ONotifyMessage f = rig.Notification(kCamera, frame.Bytes().data(),
                                        static_cast<uint32_t>(frame.Bytes().size()));
    // Replies leave with a frame, so without this one the count below would be 0 even for the
    // accepted command.
    EXPECT_EQ(fresh.ReceiveImage(&f), oSUCCESS);
    EXPECT_EQ(rig.NotificationsTo(kClient).size(), c.replied ? 1u : 0u);
  }
}

TEST_F(ChromixObject, FramesWhoseLayersDoNotFitAreNotMeasured) {
  struct Case {
    const char* what;
    void (*spoil)(CameraFrame&);
  } cases[] = {
      {"pixels beyond the region",
       [](CameraFrame& f) {
         OFbkImageInfo info = f.Layer(kFbkDetectionLayer);
         // The offset lies far outside the region. Adding the plane's 1240 bytes also passes the
         // largest signed 32-bit value, so a bounds check done in signed 32-bit arithmetic would
         // overflow.
         info.dataOffset = 0x7ffffff0u;
         f.SetLayer(kFbkDetectionLayer, info);
       }},
      {"colour layer of another size",
       [](CameraFrame& f) {
         OFbkImageInfo info = f.Layer(kFbkColourLayer);
         // Leaves the colour layer with 30 rows against 31 in the plane, although its bytes still
         // fit the region.
         info.height -= 1;
         f.SetLayer(kFbkColourLayer, info);
       }},
      {"plane wider than the measurement",
       [](CameraFrame& f) {
         for (int layer : {kFbkColourLayer, kFbkDetectionLayer}) {
           OFbkImageInfo info = f.Layer(layer);
           // Both layers get the same size, and 129 x 2 is 258 plane bytes against the 1240
           // present, so neither a mismatch nor the region's end can be the reason for refusal;
           // the width is.
           info.width = 129;
           info.height = 2;
           f.SetLayer(layer, info);
         }
       }},
      {"no detection layer",
       [](CameraFrame& f) {
         OFbkImageInfo info = f.Layer(kFbkDetectionLayer);
         info.format = 0;
         f.SetLayer(kFbkDetectionLayer, info);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig.kernel.sent.clear();
    Chromix fresh;
    ASSERT_EQ(fresh.DoInit(kEvent), 0);
    rig.ConnectObserver(fresh.image, kCamera);
    Subscribe(fresh, kTracker, "Channel0", true);

    CameraFrame frame(40, 31);
    // After this the frame is used as raw bytes only. Plane, Band and Pixels work from the stored
    // layer info and would follow the spoiled offset.
    c.spoil(frame);
    ONotifyMessage f = rig.Notification(kCamera, frame.Bytes().data(),
                                        static_cast<uint32_t>(frame.Bytes().size()));
    EXPECT_EQ(fresh.ReceiveImage(&f), oSUCCESS);
    EXPECT_TRUE(rig.NotificationsTo(kTracker).empty());
    EXPECT_EQ(fresh.manager.ChannelQueue(0).Size(), 0u);
    // A refused frame must still be answered with ready, or the camera would have no observer
    // ready for the next one.
    EXPECT_EQ(rig.ReadiesTo(kCamera), (std::vector<int32_t>{3}));
  }
}

// A six-band colour layer is measured like a three-band one: the same scene gives the same
// result, whatever the three further bands hold.
TEST_F(ChromixObject, ASixBandColourLayerIsMeasuredLikeAThreeBandOne) {
  auto scene = [](int32_t format) {
    CameraFrame frame(40, 31, 900, format);
    frame.FillBand(0, 100);
    frame.FillBand(1, 0x40);
    frame.FillBand(2, 0x60);
    if (format == kFbkFormatSixBands) {
      // 0xee makes a wrong row stride visible. A six-band row of this frame is 240 bytes; stepping
      // by 120 would put the centre pixel, row 15 and column 20, at byte 1820, which is in slice 3
      // of row 7 and reads 238 instead of 100.
      for (int slice = 3; slice < 6; ++slice) frame.FillBand(slice, 0xee);
    }
    frame.MarkBlob(5, 10, 15, 12, 20);
    frame.SetTag(0x42u, 60u << 8, 0);
    return frame;
  };
  std::vector<CdtResults> got[2];
  const int32_t formats[2] = {kFbkFormatThreeBands, kFbkFormatSixBands};
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(formats[f]);
    // Drops what the previous format sent, so that exactly one result is expected in each round.
    rig.kernel.sent.clear();
    Chromix fresh;
    ASSERT_EQ(fresh.DoInit(kEvent), 0);
    rig.ConnectObserver(fresh.command, kClient);
    rig.ConnectObserver(fresh.image, kCamera);
    Subscribe(fresh, kTracker, "Channel5", true);
    const CdtCntrl table = Command(0, 5);
    ONotifyMessage c = rig.Notification(kClient, &table, sizeof table);
    rig.kernel.sender = {kClient, 0};
    EXPECT_EQ(fresh.ReceiveCommand(&c), oSUCCESS);
    CameraFrame frame = scene(formats[f]);
    ONotifyMessage m = rig.Notification(kCamera, frame.Bytes().data(),
                                        static_cast<uint32_t>(frame.Bytes().size()));
    EXPECT_EQ(fresh.ReceiveImage(&m), oSUCCESS);
    got[f] = ReceivedBy(kTracker);
    ASSERT_EQ(got[f].size(), 1u);
    EXPECT_EQ(got[f][0].frameNumber, 900);
    EXPECT_EQ(got[f][0].status, 5);
    EXPECT_EQ(got[f][0].centreBand0, 100);
    EXPECT_EQ(got[f][0].centreBand1, 0x40);
    EXPECT_EQ(got[f][0].centreBand2, 0x60);
    // A nonzero count shows that the blob was really measured; with no blob found it would be 0
    // and the comparison at the end would prove little.
    EXPECT_NE(got[f][0].pixelCount, 0);
    EXPECT_EQ(rig.ReadiesTo(kCamera).back(), objcommASSERT_READY);
  }
  ASSERT_EQ(got[1].size(), 1u);
  // Compares the whole records, so a field that has no check of its own above is covered as well.
  EXPECT_EQ(std::memcmp(got[0].data(), got[1].data(), sizeof(CdtResults)), 0);
}

// A steady frame allocates nothing: the camera frame is measured, a channel observer's result
// leaves in a region it handed back, and the camera's observer is re-asserted.
TEST_F(ChromixObject, ASteadyFrameAllocatesNothing) {
  Boot();
  Subscribe(kTracker, "Channel5", true);
  Subscribe(kClient, "Control", true);
  Send(Command(0, 5));
  CameraFrame frame(40, 31, 640);
  frame.SetTag(0x00000042u, 2u << 8, 0);
  constexpr int kSettling = 4;  // the table goes to the hardware with the first frame
  for (int i = 0; i < kSettling + 32; ++i) {
    // Both observers hand back their regions before each frame, which also makes them ready. The
    // rig's own work stays outside the counted calls, so its allocations do not add to the count.
    const OReadyMessage tracker = rig.HandBack(kTracker);
    long count = qbxtest::AllocationsOf([&] { (void)chromix.results.ReadyHandler(tracker); });
    const OReadyMessage client = rig.HandBack(kClient);
    count += qbxtest::AllocationsOf([&] { (void)chromix.results.ReadyHandler(client); });
    ONotifyMessage m = rig.NotificationInItsRegion(kCamera, frame.Bytes().data(),
                                                   static_cast<uint32_t>(frame.Bytes().size()));
    count += qbxtest::AllocationsOf([&] { (void)chromix.ReceiveImage(&m); });
    // The first four frames may allocate while the table is applied and the reply to the command
    // leaves; the 32 after them may not.
    if (i >= kSettling) {
      EXPECT_EQ(count, 0) << "frame " << i;
    }
  }
  // All 36 frames delivered a result, so the zero counts do not come from frames that sent
  // nothing.
  EXPECT_EQ(ReceivedBy(kTracker).size(), static_cast<size_t>(kSettling + 32));
}

}  // namespace
