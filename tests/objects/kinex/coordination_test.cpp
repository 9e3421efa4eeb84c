// Control passing between the whole body and the parts through base postures, stops, emergency
// stops and repeated looping motions, driven straight into Kinex's handlers.
#include <gtest/gtest.h>

#include "tests/objects/kinex/kinex_rig.h"

namespace kinextest {
namespace {

using Lines = std::vector<std::string>;

// A legs command right after start-up (the whole body was dispatched last) first brings the whole
// body to the base row with an interpolate command, which the client never hears of; the parts then
// stand in the row and the legs start from it. A whole-body command after that first brings the
// legs back to the row.
TEST(Coordination, ControlPassesThroughTheBaseRow) {
  Rig rig;
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x010, "StandToWalk", 5));
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(W), "NToSit");
  EXPECT_EQ(rig.Buffer(W), "   \t0x1 oStanding(node) interpolate \n");
  EXPECT_EQ(rig.Buffer(kLegs), "   \t0x1 dummy \n   \t0x0 StandToWalk(arc) \n");
  EXPECT_EQ(rig.Buffer(kHead), "   \t0x1 dummy \n");
  rig.Complete(W);
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(W), "SitToStand");
  rig.Complete(W);
  EXPECT_TRUE(rig.Finished().empty());
  for (int n = 0; n < 4; ++n) EXPECT_EQ(rig.access.At(n), "oStanding") << "network " << n;

  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(kLegs), "StandToWalk");
  EXPECT_EQ(rig.Buffer(W), "");
  rig.Complete(kLegs);
  EXPECT_EQ(rig.Finished(), Lines{"1030001 id 5 mask 10 StandToWalk"});
  EXPECT_EQ(rig.access.NetType(), 1);

  rig.access.FinishQueue().clear();
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 6));
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(kLegs), "WalkToStand");
  EXPECT_EQ(rig.Buffer(kLegs), "   \t0x3 oStanding(node) interpolate \n   \t0x2 dummy \n");
  rig.Complete(kLegs);
  EXPECT_EQ(rig.access.At(W), "oStanding");
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(W), "StandToSit");
  rig.Complete(W);
  EXPECT_EQ(rig.Finished(), Lines{"1030001 id 6 mask 111 oSitting"});
  EXPECT_EQ(rig.Console(), "");
}

// Two new commands that may both start: the one created first goes first, compared as unsigned
// sequence ids, whatever the network index.
TEST(Coordination, TheOldestNewCommandStartsFirst) {
  Rig rig;
  for (int n = 0; n < 4; ++n) rig.access.Net(n).SetPostureByName("oStanding");
  rig.access.SetNetType(1);
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x001, "StandToStay", 1));
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x100, "StandToStay", 2));
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(kTail), "StandToStay");
  EXPECT_EQ(rig.access.Running(kHead), "");
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(kHead), "StandToStay");
}

// A stop for the legs while the whole body runs: the pending commands of both are answered
// incomplete, the running command ends with its arc, and the dummies of the dropped commands go.
TEST(Stop, StopOfAPartWhileTheWholeBodyRuns) {
  Rig rig;
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oStanding", 1));
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 2));
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x010, "NToStand", 3));
  rig.access.StartNextMotion();
  ASSERT_EQ(rig.access.Running(W), "NToSit");

  rig.access.NotifyMove(Rig::Move(MoveStop, 0x010, "", 4));
  EXPECT_EQ(rig.Finished(),
            (Lines{"1030002 id 2 mask 111 oSitting", "1030002 id 3 mask 10 NToStand"}));
  EXPECT_EQ(rig.Buffer(W), "   \t0x0 oStanding(node) -> stop \n");
  EXPECT_EQ(rig.Buffer(kLegs), "   \t0x0 dummy \n");
  EXPECT_EQ(rig.Buffer(kHead), "   \t0x0 dummy \n");
  EXPECT_TRUE(rig.access.StopRequested(W));
  EXPECT_FALSE(rig.access.StopRequested(kLegs));

  rig.access.FinishQueue().clear();
  rig.Complete(W);
  EXPECT_EQ(rig.Finished(), Lines{"1030002 id 1 mask 111 oStanding"});
  EXPECT_EQ(rig.access.At(W), "oSitting");
  EXPECT_FALSE(rig.access.StopRequested(W));
  for (int n = 0; n < 4; ++n) EXPECT_EQ(rig.Buffer(n), "") << "network " << n;
}

// A stop that ends Kinex's own interpolate command part-way answers only the client's command.
TEST(Stop, AStoppedInterpolateCommandGetsNoFinishCommand) {
  Rig rig;
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x010, "StandToWalk", 5));
  rig.access.StartNextMotion();
  ASSERT_EQ(rig.access.Running(W), "NToSit");
  rig.access.NotifyMove(Rig::Move(MoveStop, 0x111, "", 6));
  rig.Complete(W);
  EXPECT_EQ(rig.Finished(), Lines{"1030002 id 5 mask 10 StandToWalk"});
  EXPECT_EQ(rig.access.At(W), "oSitting");
  for (int n = 0; n < 4; ++n) EXPECT_EQ(rig.Buffer(n), "") << "network " << n;
}

TEST(EmergencyStop, WithNothingRunningEveryNetworkRestartsAtOnce) {
  Rig rig;
  rig.access.Net(kLegs).SetPostureByName("oWalking");
  rig.access.SetNetType(1);
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 1));
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x010, "NToStand", 2));
  rig.access.NotifyMove(Rig::Move(MoveEStop, 0, "", 3));
  EXPECT_EQ(rig.Finished(),
            (Lines{"1030002 id 1 mask 111 oSitting", "1030002 id 2 mask 10 NToStand"}));
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(rig.Buffer(n), "") << "network " << n;
    EXPECT_EQ(rig.access.At(n), "oNeutral") << "network " << n;
  }
  EXPECT_EQ(rig.access.NetType(), 0);
}

// An emergency stop while a part moves: only that part keeps its command; the others are emptied
// and wait behind their emergency-stop commands until the part's result, then all restart.
TEST(EmergencyStop, WhileAPartRunsAllRestartAfterItsResult) {
  Rig rig;
  for (int n = 0; n < 4; ++n) rig.access.Net(n).SetPostureByName("oStanding");
  rig.access.SetNetType(1);
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x010, "StandToWalk", 5));
  rig.access.StartNextMotion();
  ASSERT_EQ(rig.access.Running(kLegs), "StandToWalk");
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x100, "StandToStay", 6));

  rig.access.NotifyMove(Rig::Move(MoveEStop, 0x110, "", 7));
  EXPECT_EQ(rig.Finished(), Lines{"1030002 id 6 mask 100 StandToStay"});
  EXPECT_TRUE(rig.access.EStopRequested(kLegs));
  EXPECT_FALSE(rig.access.EStopRequested(kHead));
  EXPECT_EQ(rig.Buffer(kLegs), "   \t0x0 StandToWalk(arc) -> stop \n   \t0x2 estop \n");
  EXPECT_EQ(rig.Buffer(W), "   \t0x2 estop \n");

  rig.access.FinishQueue().clear();
  rig.access.NotifyReturnStatus(rig.Result(kLegs, ReturnStatusIncomplete, 40));
  EXPECT_EQ(rig.Finished(), Lines{"1030002 id 5 mask 10 StandToWalk"});
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(rig.Buffer(n), "") << "network " << n;
    EXPECT_EQ(rig.access.At(n), "oNeutral") << "network " << n;
  }
  EXPECT_EQ(rig.access.NetType(), 0);
}

// A part resting at a posture whose looping motion is registered repeats it, but only while a part
// was dispatched last; the repeats answer nobody.
TEST(Repeat, ALoopingPostureRepeatsWhileItsKindWasServedLast) {
  Rig rig;
  rig.access.Net(kLegs).SetPostureByName("oWalking");
  rig.access.SetNetType(0);
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(kLegs), "");

  rig.access.SetNetType(1);
  for (int round = 0; round < 2; ++round) {
    rig.access.StartNextMotion();
    EXPECT_EQ(rig.access.Running(kLegs), "oWalking") << "round " << round;
    rig.Complete(kLegs);
    EXPECT_EQ(rig.access.At(kLegs), "oWalking");
  }
  EXPECT_TRUE(rig.Finished().empty());
}

}  // namespace
}  // namespace kinextest
