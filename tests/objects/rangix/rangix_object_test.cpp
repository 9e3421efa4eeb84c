/*
 * Drives a whole Rangix through its handlers over the fake kernel, from registration to the
 * notifications it sends. Boot initialises the object, connects its two observers and starts it;
 * after that, SendRule delivers rules as the client and SendFrames delivers readings as the robot.
 * What Rangix did is read back from the kernel's log of sent messages, which keeps growing during
 * a test, so checks count from a known base or clear the log first. The rig's settings, such as
 * the design name, must be in place before Boot, because DoInit asks for them.
 */
#include "objects/rangix/rangix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/objects/gravix/sensor_frame_builder.h"
#include "tests/objects/sensing/object_rig.h"
#include "tests/support/allocation_guard.h"

namespace {

constexpr OID kClient = 300;  // sends rules, observes results
constexpr OID kRobot = 400;   // sends sensor frames
constexpr OID kSecond = 500;  // a second results observer

const OSystemEvent kEvent(0, nullptr, 0);

PsdCntrl Rule(OServiceEntry observer, int32_t command, int32_t mode, int32_t th1, int32_t th2 = 0) {
  PsdCntrl c{};
  c.observer = observer;
  c.command = command;
  c.mode = mode;
  c.th1 = th1;
  c.th2 = th2;
  c.th3 = 3;
  std::memcpy(c.magic, kPsdCntrlMagic, sizeof c.magic);
  return c;
}

// Uses EXPECT and not ASSERT because a gtest ASSERT returns without a value and so cannot stand in
// a function that returns one. The copy is therefore bounded by the smaller size, in case the
// check has failed.
PsdResults Record(const std::vector<uint8_t>& bytes) {
  PsdResults r{};
  EXPECT_EQ(bytes.size(), sizeof r);
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

struct RangixObject : ::testing::Test {
  qbxtest::SensingRig rig;

  // A started Rangix with its observers connected to the client and the robot.
  void Boot(Rangix& rangix) {
    // Services are registered by DoInit before the observers are connected, and DoStart follows
    // once both have their peer. The robot has received one ready by the end of this, which is the
    // 1u in the later counts.
    ASSERT_EQ(rangix.DoInit(kEvent), 0);
    rig.ConnectObserver(rangix.ParamCntrl, kClient);
    rig.ConnectObserver(rangix.Sensor, kRobot);
    EXPECT_EQ(rangix.DoStart(kEvent), oSUCCESS);
  }
  void SendRule(Rangix& rangix, const PsdCntrl& rule, uint32_t size = kPsdCntrlReadSize,
                OID from = kClient) {
    ONotifyMessage m = rig.Notification(kClient, &rule, size);
    // Has to come after Notification, which sets the sender to the client itself; in the other
    // order the from argument would have no effect.
    rig.kernel.sender = {from, 0};
    rangix.ReceiveParamCntrl(&m);
  }
  // Item 5 is where the QBX-110, the rig's default design, has its distance reading. Frame numbers
  // go on from call to call in steps of 4, so seven frames and then one more form a single run
  // from 2000 to 2028.
  void SendFrames(Rangix& rangix, int n, int32_t reading, int item = 5) {
    for (int i = 0; i < n; ++i) {
      SensorFrameBuilder f;
      f.Frame(frame).Value(item, reading);
      frame += 4;
      ONotifyMessage m =
          rig.Notification(kRobot, f.Bytes().data(), static_cast<uint32_t>(f.Bytes().size()));
      rangix.ReceiveSensor(&m);
    }
  }
  int32_t frame = 2000;
};

TEST_F(RangixObject, RegistersItsThreeServicesAndReadsTheModel) {
  Rangix rangix;
  EXPECT_EQ(rangix.DoInit(kEvent), 0);
  // clang-format off
  EXPECT_EQ(rig.registered, (std::vector<std::string>{"Rangix.Result.PsdResults.S",
                                                      "Rangix.ParamCntrl.PsdCntrl.O",
                                                      "Rangix.Sensor.OSensorFrameVectorData.O"}));
  // clang-format on
  EXPECT_EQ(rangix.Result.ReadyEntry(), (OServiceEntry{100, 5}));
  EXPECT_EQ(rangix.ParamCntrl.NotifyEntry(), (OServiceEntry{100, 7}));
  EXPECT_EQ(rangix.Sensor.NotifyEntry(), (OServiceEntry{100, 9}));
  EXPECT_EQ(rig.kernel.console, "");
}

// The refused index also fixes the number of requests: Init stops at the first refusal, so
// refusing index 1 leaves two requests and the third service is never asked for.
TEST_F(RangixObject, ARefusedRegistrationEndsInitWithTwoConsoleLines) {
  const struct {
    int refused;
    const char* lines;
    size_t requests;
  } cases[] = {
      {0, "Error ! Rangix::ResultsSubject\n\tRegisterServiceEntry failed.\n", 1},
      {1, "Error ! Rangix::CntrlObserver\n\tRegisterServiceEntry failed.\n", 2},
      {2, "Error ! Rangix::SensorObserver\n\tRegisterServiceEntry failed.\n", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    // The refusal is matched against the number of names registered so far, so each case needs a
    // rig whose list is empty.
    qbxtest::SensingRig fresh;
    fresh.failRegistration = c.refused;
    Rangix rangix;
    // The same 6 that the rig's service manager answers for a refused request.
    EXPECT_EQ(rangix.DoInit(kEvent), 6);
    EXPECT_EQ(fresh.kernel.console, c.lines);
    EXPECT_EQ(fresh.registered.size(), c.requests);
  }
}

TEST_F(RangixObject, AnUnreadableDesignIsLoggedAndReturned) {
  rig.designStatus = 9;
  Rangix rangix;
  EXPECT_EQ(rangix.DoInit(kEvent), 9);
  // No system logger in this rig: the line is printed locally.
  EXPECT_EQ(rig.kernel.console,
            "[oid:00000064,prio:1] RobotDesign::DoStart() : VELOR::GetRobotDesign() FAILED 9\n");
}

// A rule counts only if the record is long enough, the magic matches up to and including its NUL
// at index 8, and the observer named in it has the sender's oid. The untaken cases each break one
// of these and keep the other two.
TEST_F(RangixObject, RulesAreTakenOnlyWithTheMagicAndOnlyForTheSendersOwnObserver) {
  const struct {
    const char* name;
    PsdCntrl rule;
    uint32_t size;
    OID from;
    bool taken;
    // clang-format off
  } cases[] = {
      {"own observer", Rule({kClient, 21}, 1, 2, 100), kPsdCntrlReadSize, kClient, true},
      {"another object's observer", Rule({kSecond, 21}, 1, 2, 100), kPsdCntrlReadSize, kClient, false},
      {"record one byte short", Rule({kClient, 21}, 1, 2, 100), kPsdCntrlReadSize - 1, kClient, false},
      {"wrong magic", [] { auto r = Rule({kClient, 21}, 1, 2, 100); r.magic[7] = 'X'; return r; }(),
       kPsdCntrlReadSize, kClient, false},
      {"magic without its NUL", [] { auto r = Rule({kClient, 21}, 1, 2, 100); r.magic[8] = '!'; return r; }(),
       kPsdCntrlReadSize, kClient, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rangix rangix;
    Boot(rangix);
    // Boot's own traffic and the earlier cases are in the same log, so only the increase is
    // checked.
    const size_t readiesBefore = rig.ReadiesTo(kClient).size();
    SendRule(rangix, c.rule, c.size, c.from);
    EXPECT_EQ(rangix.Tracker().Rules().size(), c.taken ? 1u : 0u);
    // Ready is re-asserted whatever the record held.
    ASSERT_EQ(rig.ReadiesTo(kClient).size(), readiesBefore + 1);
    EXPECT_EQ(rig.ReadiesTo(kClient).back(), objcommASSERT_READY);
  }
}

TEST_F(RangixObject, EachReadyObserverGetsTheSamplesItsRuleLetsThrough) {
  Rangix rangix;
  Boot(rangix);
  rig.AddObserver(rangix.Result, kClient, true);
  rig.AddObserver(rangix.Result, kSecond, true);
  // The client's rule wants values below 400, while the second observer sets none and gets the
  // default, mode 0, which lets everything through. The same 488 thus reaches one and not the
  // other.
  SendRule(rangix, Rule({kClient, 21}, 1, 1, 400));  // below 400: 488 does not pass
  SendFrames(rangix, 7, 500000);
  EXPECT_TRUE(rig.NotificationsTo(kSecond).empty());
  SendFrames(rangix, 1, 500000);
  EXPECT_TRUE(rig.NotificationsTo(kClient).empty());
  const auto second = rig.NotificationsTo(kSecond);
  ASSERT_EQ(second.size(), 1u);
  ASSERT_EQ(second[0].size(), 1u);
  // The record shows the default rule's -1 thresholds, so the receiver can see which rule let the
  // sample through.
  const PsdResults r = Record(second[0][0]);
  const PsdResults expected{2000 + 4 * 4, 0, -1, -1, -1, 488};  // the fifth frame's number
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
  // The sensor observer is re-asserted after every frame.
  EXPECT_EQ(rig.ReadiesTo(kRobot).size(), 1u + 8u);
}

TEST_F(RangixObject, AfterTenOutputsEachNotificationCarriesTenRecordsNewestFirst) {
  Rangix rangix;
  Boot(rangix);
  rig.AddObserver(rangix.Result, kClient, false);
  // Eighteen frames already give 11 samples, gathered although nobody is ready. The 19th makes it
  // 12, of which the ten newest go out in one notification; the newest belongs to the 16th frame,
  // 2000 + 4 * 15.
  SendFrames(rangix, 18, 300000);
  EXPECT_TRUE(rig.NotificationsTo(kClient).empty());  // never asserted ready
  rig.AssertReady(rangix.Result, kClient);
  SendFrames(rangix, 1, 300000);
  const auto n = rig.NotificationsTo(kClient);
  ASSERT_EQ(n.size(), 1u);
  ASSERT_EQ(n[0].size(), 10u);
  for (int i = 0; i < 10; ++i) {
    const PsdResults r = Record(n[0][i]);
    EXPECT_EQ(r.frame, 2000 + 4 * (15 - i)) << "record " << i;
    EXPECT_EQ(r.value, 293) << "record " << i;
  }
}

TEST_F(RangixObject, TheReadingIsItem3OnAQbx120AndNotReadOnOtherDesigns) {
  const struct {
    const char* design;
    int item;
    size_t notifications;
    int32_t value;
  } cases[] = {
      {"QBX-120", 3, 1, 684}, {"QBX-120", 5, 1, 0}, {"QBX-110", 5, 1, 684}, {"QBX-130", 5, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.design) + " item " + std::to_string(c.item));
    // The rig serves all four cases, and notifications left from the previous one would be counted
    // again.
    rig.kernel.sent.clear();
    rig.design = c.design;
    Rangix rangix;
    Boot(rangix);
    rig.AddObserver(rangix.Result, kClient, true);
    SendFrames(rangix, 8, 700000, c.item);
    const auto n = rig.NotificationsTo(kClient);
    // A QBX-120 given only item 5 still notifies, with value 0 from its item 3. A QBX-130 sends
    // nothing at all, so there is no record to look at.
    ASSERT_EQ(n.size(), c.notifications);
    if (!n.empty()) {
      EXPECT_EQ(Record(n[0][0]).value, c.value);
    }
  }
}

TEST_F(RangixObject, AFrameWithoutTheDistanceItemIsSkippedAndTheObserverReasserted) {
  Rangix rangix;
  Boot(rangix);
  rig.AddObserver(rangix.Result, kClient, true);
  SensorFrameBuilder shortFrame(5);  // items 0-4 only
  // Ten frames are more than the eight a first sample takes, so the silence is due to the absent
  // item and not to the filter still filling.
  for (int i = 0; i < 10; ++i) {
    ONotifyMessage m = rig.Notification(kRobot, shortFrame.Bytes().data(),
                                        static_cast<uint32_t>(shortFrame.Bytes().size()));
    rangix.ReceiveSensor(&m);
  }
  EXPECT_TRUE(rig.NotificationsTo(kClient).empty());
  EXPECT_EQ(rig.ReadiesTo(kRobot).size(), 1u + 10u);
}

// A steady frame allocates nothing: the sample is filtered, the results leave in the regions the
// observer handed back, and the sensor observer is re-asserted.
TEST_F(RangixObject, ASteadyFrameAllocatesNothing) {
  Rangix rangix;
  Boot(rangix);
  rig.AddObserver(rangix.Result, kClient, true);
  // 100000 filters to 97, which is below 400, so the rule lets the steady frames through and the
  // sending path is measured too.
  SendRule(rangix, Rule({kClient, 21}, 1, 1, 400));
  // The filter's warm-up of 7 frames, then ten samples until every notification carries ten
  // records.
  constexpr int kSettling = 24;
  for (int i = 0; i < kSettling + 32; ++i) {
    // Built outside the counted calls because the rig's own bookkeeping allocates. It is delivered
    // before the frame, so that the observer is ready and its regions are back when the results go
    // out.
    const OReadyMessage back = rig.HandBack(kClient);
    long count = qbxtest::AllocationsOf([&] { (void)rangix.Result.ReadyHandler(back); });
    SensorFrameBuilder f;
    f.Frame(frame).Value(5, 100000);
    frame += 4;
    ONotifyMessage m = rig.NotificationInItsRegion(kRobot, f.Bytes().data(),
                                                   static_cast<uint32_t>(f.Bytes().size()));
    count += qbxtest::AllocationsOf([&] { rangix.ReceiveSensor(&m); });
    if (i >= kSettling) {
      EXPECT_EQ(count, 0) << "frame " << i;
    }
  }
  // Without this, a Rangix that sent nothing would pass the allocation check.
  EXPECT_FALSE(rig.NotificationsTo(kClient).empty());
}

}  // namespace
