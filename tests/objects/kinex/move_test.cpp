// Move requests: refusals and their answers, the command limit, and commands that reach their
// target, driven straight into Kinex's handlers.
#include <gtest/gtest.h>

#include "tests/objects/kinex/kinex_rig.h"

namespace kinextest {
namespace {

struct RefusalCase {
  const char* label;
  int32_t type;
  int32_t mask;
  const char* name;
  const char* console;
  std::vector<std::string> finished;
};

TEST(MoveRequest, RefusalsPrintTheirLineAndAnswerTheClient) {
  // clang-format off
  const RefusalCase cases[] = {
      {"unknown posture", MoveAfter, 0x111, "oFlying",
       "Kinex::NotifyMoveAfter no entry for oFlying\n", {"1030002 id 7 mask 111 oFlying"}},
      {"unknown start posture", MoveStartPos, 0x100, "oFlying",
       "Kinex::NotifyMoveStartPos no entry for oFlying\n", {"1030002 id 7 mask 100 oFlying"}},
      {"a name of another network", MoveAfter, 0x010, "oSitting",
       "Kinex::NotifyMoveAfter no entry for oSitting\n", {"1030002 id 7 mask 10 oSitting"}},
      {"interrupt to an unknown name", MoveInterrupt, 0x001, "oFlying",
       "Kinex::NotifyMoveAfter no entry for oFlying\n", {"1030002 id 7 mask 1 oFlying"}},
      {"irregular type", 0x01010009, 0x010, "oStanding",
       "Kinex::NotifyMove error: irregular command\n", {}},
  };
  // clang-format on
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    Rig rig;
    rig.access.NotifyMove(Rig::Move(c.type, c.mask, c.name, 7));
    EXPECT_EQ(rig.Console(), c.console);
    EXPECT_EQ(rig.Finished(), c.finished);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(rig.Buffer(n), "") << "network " << n;
  }
}

// Commands of every kind count toward the limit of 101: a whole-body command's dummy fills the
// legs' 101st place, the next legs Move is refused without a line and without using a sequence id.
TEST(MoveRequest, TheHundredAndSecondCommandIsRefused) {
  Rig rig;
  for (int i = 0; i < 100; ++i) rig.access.NotifyMove(Rig::Move(MoveAfter, 0x010, "oStanding", i));
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 100));
  EXPECT_EQ(rig.access.Net(kLegs).CommandCount(), 101);
  EXPECT_TRUE(rig.Finished().empty());

  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x010, "oStanding", 101));
  EXPECT_EQ(rig.access.Net(kLegs).CommandCount(), 101);
  EXPECT_EQ(rig.Finished(), std::vector<std::string>{"1030002 id 101 mask 10 oStanding"});
  EXPECT_EQ(rig.Console(), "");

  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 102));
  EXPECT_EQ(rig.Buffer(kHead), "   \t0x64 dummy \n   \t0x65 dummy \n");
}

// Two arcs: the middle result is incomplete, the last complete. The arc counts either way; one
// FinishCommand, typed by the last result, carries its frame number; the parts follow the base row.
TEST(MoveRequest, AMultiArcPathEndsWithOneFinishCommand) {
  Rig rig;
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oStanding", 7));
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(W), "NToSit");
  rig.access.NotifyReturnStatus(rig.Result(W, ReturnStatusIncomplete, 11));
  EXPECT_TRUE(rig.Finished().empty());
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(W), "SitToStand");
  rig.Complete(W, 23);

  ASSERT_EQ(rig.Finished(), std::vector<std::string>{"1030001 id 7 mask 111 oStanding"});
  int32_t frame = 0;
  std::memcpy(&frame, rig.access.FinishQueue().front().customBlock, 4);
  EXPECT_EQ(frame, 23);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(rig.access.At(n), "oStanding") << "network " << n;
    EXPECT_EQ(rig.Buffer(n), "") << "network " << n;
  }
  EXPECT_EQ(rig.Console(), "");
}

TEST(MoveRequest, ATargetAlreadyReachedFinishesAtOnce) {
  Rig rig;
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oNeutral", 3));
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(W), "");
  EXPECT_EQ(rig.Finished(), std::vector<std::string>{"1030001 id 3 mask 111 oNeutral"});
  for (int n = 0; n < 4; ++n) EXPECT_EQ(rig.Buffer(n), "") << "network " << n;
}

// MoveStartPos of a motion goes to the motion's start posture, runs none of the motion, and its
// FinishCommand names the motion.
TEST(MoveRequest, StartPosOfAMotionStopsAtItsStartPosture) {
  Rig rig;
  rig.access.NotifyMove(Rig::Move(MoveStartPos, 0x111, "SitToStand", 4));
  rig.access.StartNextMotion();
  EXPECT_EQ(rig.access.Running(W), "NToSit");
  rig.Complete(W);
  EXPECT_EQ(rig.access.At(W), "oSitting");
  EXPECT_EQ(rig.Finished(), std::vector<std::string>{"1030001 id 4 mask 111 SitToStand"});
}

// A command that cannot be planned is finished incomplete, whether the start check or the planning
// finds no path, and its dummies go with it.
TEST(MoveRequest, ACommandWithoutPathIsFinishedIncomplete) {
  struct Case {
    const char* label;
    int32_t netType;
    const char* console;
  };
  const Case cases[] = {
      {"the whole body after the whole body: the start check fails", 0,
       "Kinex::ProcessToFailToSearch ### error ###\n"
       "\tpath search error\n"
       "\tnetType_  = 0\n"
       "\tnetworkID = 0\n"
       "\t0: src  = oFallDown\n"
       "\t1: src  = oStanding\n"
       "\t2: src  = oStanding\n"
       "\t3: src  = oStanding\n"
       "\t0: dest = oSitting(node)\n"},
      {"the whole body after the parts: the row is usable but the planning fails", 1,
       "Network::StartNewCommand fail to search\n"
       "\tsrc  = oFallDown\n"
       "\tdest = oSitting\n"
       "Kinex::ProcessToFailToSearch ### error ###\n"
       "\tpath search error\n"
       "\tnetType_  = 1\n"
       "\tnetworkID = 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rig rig;
    rig.access.Net(W).SetPostureByName("oFallDown");
    for (int p : {kHead, kLegs, kTail}) rig.access.Net(p).SetPostureByName("oStanding");
    rig.access.SetNetType(c.netType);
    rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 4));
    rig.access.StartNextMotion();
    EXPECT_EQ(rig.Console(), c.console);
    EXPECT_EQ(rig.Finished(), std::vector<std::string>{"1030002 id 4 mask 111 oSitting"});
    for (int n = 0; n < 4; ++n) EXPECT_EQ(rig.Buffer(n), "") << "network " << n;
  }
}

TEST(ReturnStatus, ResultsForNoRunningMotionAreIgnoredWithTheirLines) {
  Rig rig;
  KinexMessage idle = Rig::Move(ReturnStatusComplete, 0x010, "NToStand", -1);
  rig.access.NotifyReturnStatus(idle);
  EXPECT_EQ(rig.Console(), "Kinex::NotifyReturnStatus ### error ###\n\tno move of network[2]\n");

  rig.kernel.console.clear();
  rig.access.NotifyMove(Rig::Move(MoveAfter, 0x111, "oSitting", 1));
  rig.access.StartNextMotion();
  KinexMessage other = rig.Result(W, ReturnStatusComplete, 0);
  std::strcpy(other.name, "StandToSit");
  rig.access.NotifyReturnStatus(other);
  EXPECT_EQ(rig.Console(),
            "Kinex::NotifyReturnStatus ### error ###\n"
            "\tmotion(network) = NToSit\n"
            "\tmotion(return ) = StandToSit\n");
  EXPECT_EQ(rig.access.Running(W), "NToSit");
  EXPECT_TRUE(rig.Finished().empty());
}

// The FinishCommand queue keeps the 100 newest messages and sends the oldest of them first.
TEST(Reports, AQueueOverAHundredKeepsTheNewest) {
  Rig rig;
  for (int i = 0; i < 150; ++i) {
    KinexMessage m;
    m.commandID = i;
    rig.access.FinishQueue().push_back(m);
  }
  rig.access.RunServiceSteps();
  ASSERT_EQ(rig.access.FinishQueue().size(), 99u);
  EXPECT_EQ(rig.access.FinishQueue().front().commandID, 51);
  EXPECT_EQ(rig.access.FinishQueue().back().commandID, 149);
}

}  // namespace
}  // namespace kinextest
