// The common notify handler: what it takes from a notification, what it refuses, and when the
// service steps run.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/comm/events.h"
#include "runtime/shm/rc_region.h"
#include "tests/objects/kinex/kinex_rig.h"

namespace kinextest {
namespace {

// A notification of the given items, each a region over the test's own bytes.
class Notification {
 public:
  // sender: the subject whose notification the runtime took (its object is the true sender).
  Notification(int observer, std::vector<std::vector<uint8_t>> items,
               OServiceEntry sender = OServiceEntry{70, 9})
      : items_(std::move(items)), event_(observer) {
    event_.SetSender(sender, objcommVERSION22, static_cast<int>(items_.size()), 1);
    for (size_t i = 0; i < items_.size(); ++i) {
      regions_.push_back(
          new RCRegion(1, 0, items_[i].data(), static_cast<unsigned>(items_[i].size())));
      event_.SetData(static_cast<int>(i), regions_.back());
    }
  }
  ~Notification() {
    for (RCRegion* region : regions_) region->RemoveReference();
  }
  const ONotifyEvent& Event() const { return event_; }

  static std::vector<uint8_t> Bytes(const KinexMessage& m, size_t size = sizeof(KinexMessage)) {
    const auto* p = reinterpret_cast<const uint8_t*>(&m);
    return std::vector<uint8_t>(p, p + size);
  }

 private:
  std::vector<std::vector<uint8_t>> items_;
  std::vector<RCRegion*> regions_;
  ONotifyEvent event_;
};

// A client of FinishCommand that is not ready: the replies stay in Kinex's queue, where the tests
// read them.
void HoldFinishCommands(Rig& rig) {
  OControlMessage client;
  client.command = 7;
  client.observer = OServiceEntry{90, 3};
  rig.kernel.sender = client.observer;
  ASSERT_EQ(rig.kinex.Subject(Kinex::kFinishCommand)->ControlHandler(client, 0), 0);
}

// A Move with an invalid mask comes back to its client as refused; the messages around it are
// handled and the service steps run, so no command of the notification is left waiting.
TEST(Notify, AnInvalidMaskRefusesThatMoveAndReadsOn) {
  Rig rig;
  HoldFinishCommands(rig);
  Notification n(Kinex::kMove, {Notification::Bytes(Rig::Move(MoveAfter, 0x111, "oSitting", 81)),
                                Notification::Bytes(Rig::Move(MoveAfter, 0x110, "oSitting", 82)),
                                Notification::Bytes(Rig::Move(MoveAfter, 0x010, "oWalking", 83))});
  rig.kinex.Notify(n.Event());
  EXPECT_EQ(rig.Console(), "Kinex::Notify() no support network\n");
  EXPECT_EQ(rig.Finished(), std::vector<std::string>{"1030002 id 82 mask 110 oSitting"});
  EXPECT_EQ(rig.access.Running(W), "NToSit");
  EXPECT_EQ(rig.Buffer(kLegs), "   \t0x0 dummy \n   \t0x1 oWalking(arc) \n");
}

// An emergency stop is taken with any mask, and the steps then run.
TEST(Notify, AnEmergencyStopNeedsNoValidMask) {
  Rig rig;
  rig.access.Net(kLegs).SetPostureByName("oWalking");
  Notification n(Kinex::kMove, {Notification::Bytes(Rig::Move(MoveEStop, 0, "", 1))});
  rig.kinex.Notify(n.Event());
  EXPECT_EQ(rig.Console(), "");
  EXPECT_EQ(rig.access.At(kLegs), "oNeutral");
}

// The engines' services have no emergency stop: a message there with an invalid mask is refused
// whatever its type, and the handler reads on.
TEST(Notify, AnInvalidMaskIsRefusedOnTheEngineServices) {
  const int observers[] = {Kinex::kRegisterMotion, Kinex::kReturnStatus};
  for (int observer : observers) {
    SCOPED_TRACE(observer);
    Rig rig;
    rig.access.SetRegistered(false);
    rig.access.SetEngineCount(5);  // registration stays open
    rig.kernel.sender = OServiceEntry{62, 7};
    KinexMessage bad = Rig::Move(MoveEStop, 0, "StandToSit", -1);
    bad.engineEntry = EngineOf(kLegs);
    Notification n(observer, {Notification::Bytes(bad)});
    rig.kinex.Notify(n.Event());
    EXPECT_EQ(rig.Console(), "Kinex::Notify() no support network\n");
    EXPECT_FALSE(rig.access.Net(kLegs).IsMotion("StandToSit"));
    EXPECT_TRUE(rig.Finished().empty());
  }
}

// An item shorter than a KinexMessage is refused; the items around it are handled.
TEST(Notify, AShortItemIsRefused) {
  Rig rig;
  KinexMessage first = Rig::Move(MoveAfter, 0x010, "NToStand", 1);
  KinexMessage cut = Rig::Move(MoveAfter, 0x100, "NToStay", 2);
  KinexMessage last = Rig::Move(MoveAfter, 0x001, "NToStay", 3);
  Notification n(Kinex::kMove, {Notification::Bytes(first), Notification::Bytes(cut, 179),
                                Notification::Bytes(last)});
  rig.access.SetRegistered(false);  // keeps the commands where they are
  rig.kinex.Notify(n.Event());
  EXPECT_EQ(rig.Console(), "Kinex::Notify() short message\n");
  EXPECT_EQ(rig.Buffer(kLegs), "   \t0x0 NToStand(arc) \n");
  EXPECT_EQ(rig.Buffer(kHead), "");
  EXPECT_EQ(rig.Buffer(kTail), "   \t0x1 NToStay(arc) \n");
}

// After registration has completed, a registration is neither stored nor answered.
TEST(Notify, ARegistrationAfterCompletionIsIgnored) {
  Rig rig;
  KinexMessage late = Rig::Move(RegisterMotionLast, 0x010, "StandToSit", -1);
  std::strcpy(late.fromPosture, "oStanding");
  std::strcpy(late.toPosture, "oSitting");
  Notification n(Kinex::kRegisterMotion, {Notification::Bytes(late)});
  rig.kinex.Notify(n.Event());
  EXPECT_FALSE(rig.access.Net(kLegs).IsMotion("StandToSit"));
  EXPECT_EQ(rig.Console(), "");
}

// A registration names the engine entry that will get the motion's StartMotion: it is taken only
// from that engine's own object.
TEST(Notify, ARegistrationNamingAnotherObjectsEntryIsRefused) {
  struct Case {
    const char* label;
    OID sender;
    bool registered;
    const char* console;
  };
  const Case cases[] = {
      {"from the engine itself", 62, true, ""},
      {"from another object", 99, false, "Kinex::Notify() engine entry of another object\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rig rig;
    rig.access.SetRegistered(false);
    rig.access.SetEngineCount(5);  // registration stays open
    KinexMessage m = Rig::Move(RegisterMotionEntry, 0x010, "StandToSit", -1);
    m.engineEntry = EngineOf(kLegs);
    std::strcpy(m.fromPosture, "oStanding");
    std::strcpy(m.toPosture, "oSitting");
    rig.kernel.sender = OServiceEntry{c.sender, -1};
    Notification n(Kinex::kRegisterMotion, {Notification::Bytes(m)}, OServiceEntry{c.sender, 9});
    rig.kinex.Notify(n.Event());
    EXPECT_EQ(rig.access.Net(kLegs).IsMotion("StandToSit") != 0, c.registered);
    EXPECT_EQ(rig.Console(), c.console);
  }
}

// A result counts only when the object that sent it is the engine registered for the running arc;
// the engineEntry the result carries plays no part (SWAYKA's results leave it at (-1, -1)).
TEST(Notify, AResultCountsOnlyFromTheEngineOfTheRunningArc) {
  struct Case {
    const char* label;
    OID sender;
    OServiceEntry entryField;
    bool taken;
    const char* console;
  };
  const Case cases[] = {
      {"from the engine, naming its entry", 60, EngineOf(W), true, ""},
      {"from the engine, naming no entry", 60, OServiceEntry{-1, -1}, true, ""},
      {"from another engine, naming the right entry", 61, EngineOf(W), false,
       "Kinex::NotifyReturnStatus ### error ###\n\tresult from object 61, not from the engine "
       "of NToSit\n"},
      {"from another engine, naming its own entry", 61, EngineOf(kHead), false,
       "Kinex::NotifyReturnStatus ### error ###\n\tresult from object 61, not from the engine "
       "of NToSit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rig rig;
    HoldFinishCommands(rig);
    rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 1));
    rig.access.StartNextMotion();
    ASSERT_EQ(rig.access.Running(W), "NToSit");
    rig.kernel.console.clear();

    KinexMessage result = rig.Result(W, ReturnStatusComplete, 0);
    result.engineEntry = c.entryField;
    rig.kernel.sender = OServiceEntry{c.sender, -1};
    Notification n(Kinex::kReturnStatus, {Notification::Bytes(result)}, OServiceEntry{c.sender, 7});
    rig.kinex.Notify(n.Event());
    EXPECT_EQ(rig.Console(), c.console);
    EXPECT_EQ(rig.access.Running(W), c.taken ? "" : "NToSit");
    EXPECT_EQ(rig.Finished(), c.taken ? std::vector<std::string>{"1030001 id 1 mask 111 oSitting"}
                                      : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kinextest
