// Dead-lock repair: each check, seeded from an inconsistent state of the four networks, prints its
// lines and the networks, and repairs exactly one problem per service step.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "objects/kinex/kinex.h"
#include "tests/objects/kinex/kinex_test_access.h"
#include "tests/support/fake_kernel.h"

namespace {

// The values index the networks and also open the lines of the printed state, as in "1: move
// NToStay(arc)", so renumbering them would shift the expected console texts.
constexpr int W = 0, kHead = 1, kLegs = 2, kTail = 3;

// Each network knows one motion from "oNeutral" to one posture of its own.
struct Motion {
  int network;
  const char* name;
  const char* to;
};
constexpr Motion kMotions[] = {
    {W, "NToSit", "oSitting"},
    {kHead, "NToStay", "oStay"},
    {kLegs, "NToStand", "oStanding"},
    {kTail, "NToHome", "oHome"},
};

// A Kinex on the fake kernel whose networks a test seeds directly.
struct Rig {
  Rig() : access_(kinex_) {
    std::ostringstream ignored;
    for (const Motion& m : kMotions) {
      Net(m.network).RegisterMotion(ArcData(m.name, "oNeutral", m.to, OServiceEntry{50, 5}),
                                    ignored);
    }
    kernel_.console.clear();
  }

  Network& Net(int index) { return access_.Net(index); }

  // Puts the network on the first arc of a posture command, as a dispatch would.
  void StartMoving(int network, const char* posture, SequenceID id) {
    // The ASSERT macros leave only this function, so after a failed seed the case still runs on
    // and its later checks may fail as well.
    ASSERT_TRUE(Net(network).AddPostureCommand(posture, MotionCommand::kNormal, id, 40 + id));
    int32_t kind = 0;
    ArcData motion;
    NodeData node;
    uint8_t block[32];
    std::ostringstream ignored;
    // Taking the command puts the network on its arc but leaves the command in the buffer: after
    // StartMoving(W, "oSitting", 0) the state prints both "move NToSit(arc)" and "0x0
    // oSitting(node)".
    ASSERT_TRUE(Net(network).NextCommand(kind, motion, node, 32, block, ignored));
    ASSERT_EQ(kind, Network::kMotionStep);
  }

  std::string Buffer(int network) {
    std::ostringstream text;
    Net(network).PrintCommandBuffer(text);
    return text.str();
  }

  // Members are built in this order and destroyed in reverse, so the kernel outlives the Kinex,
  // and the Kinex outlives the reference in access_.
  qbxtest::FakeKernel kernel_;
  Kinex kinex_;
  KinexTestAccess access_;
};

struct DeadLockCase {
  const char* label;
  std::function<void(Rig&)> seed;
  // Text of one step, compared as a whole, trailing blanks included. It shows the networks before
  // the repair, while buffers holds them afterwards: in the err(1) case 0x5 appears here but not
  // in buffers[0].
  const char* console;
  const char* buffers[4];  // each network's commands after the repair
  // False only skips the check; it does not claim that a network is moving or has a path.
  bool initialized;        // every network back at rest at "oNeutral" without a path
};

TEST(DeadLock, EachCheckPrintsItsLinesAndRepairs) {
  const DeadLockCase cases[] = {
      {"err(0): the whole body and a part move at once",
       [](Rig& c) {
         // Both networks are on an arc, under the different ids 0 and 1. The conflict is settled
         // by resetting all four networks, so the queued commands are lost too, not just the
         // motions.
         c.StartMoving(W, "oSitting", 0);
         c.StartMoving(kHead, "oStay", 1);
       },
       "Kinex::ProcessOfDeadLock ### error ###\n"
       "\terr(0): move both(all,part) -> initialize\n"
       "\t0: move NToSit(arc) \n"
       "   \t0x0 oSitting(node) \n"
       "\t1: move NToStay(arc) \n"
       "   \t0x1 oStay(node) \n"
       "\t2: stop oNeutral(node) \n"
       "\t3: stop oNeutral(node) \n"
       "Kinex::InitializeNetwork ### error ###\n"
       "\tforce to initialize\n",
       {"", "", "", ""},
       true},
      {"err(1): the whole body's front command is a dummy",
       [](Rig& c) {
         // Only dummy 5 is the problem. Once it is gone, command 6 leads the whole body's buffer
         // and has its dummy 6 in the three parts, so those entries stay.
         c.Net(W).AddCommand(MotionCommand::kDummy, 5);
         c.Net(W).AddPostureCommand("oSitting", MotionCommand::kNormal, 6, 9);
         for (int p : {kHead, kLegs, kTail}) c.Net(p).AddCommand(MotionCommand::kDummy, 6);
       },
       "Kinex::ProcessOfDeadLock ### error ###\n"
       "\terr(1): frist all-com is dummy -> remove\n"
       "\t0: stop oNeutral(node) \n"
       "   \t0x5 dummy \n"
       "   \t0x6 oSitting(node) \n"
       "\t1: stop oNeutral(node) \n"
       "   \t0x6 dummy \n"
       "\t2: stop oNeutral(node) \n"
       "   \t0x6 dummy \n"
       "\t3: stop oNeutral(node) \n"
       "   \t0x6 dummy \n",
       {"   \t0x6 oSitting(node) \n", "   \t0x6 dummy \n", "   \t0x6 dummy \n",
        "   \t0x6 dummy \n"},
       false},
      {"err(2): a part holds no dummy for the whole body's command",
       [](Rig& c) {
         // Command 3 has its dummy in the head and the legs but not in the tail. One gap is
         // enough: 3 is removed everywhere, even from behind command 4 in the legs, which stays.
         c.Net(W).AddPostureCommand("oSitting", MotionCommand::kNormal, 3, 9);
         c.Net(kHead).AddCommand(MotionCommand::kDummy, 3);
         c.Net(kLegs).AddPostureCommand("oStanding", MotionCommand::kNormal, 4, 10);
         c.Net(kLegs).AddCommand(MotionCommand::kDummy, 3);
       },
       "Kinex::ProcessOfDeadLock ### error ###\n"
       "\terr(2): no dummy for all-com -> remove\n"
       "\t0: stop oNeutral(node) \n"
       "   \t0x3 oSitting(node) \n"
       "\t1: stop oNeutral(node) \n"
       "   \t0x3 dummy \n"
       "\t2: stop oNeutral(node) \n"
       "   \t0x4 oStanding(node) \n"
       "   \t0x3 dummy \n"
       "\t3: stop oNeutral(node) \n",
       {"", "", "   \t0x4 oStanding(node) \n", ""},
       false},
      {"err(3): orphan dummies; the last part in index order gives the id",
       [](Rig& c) {
         // The tail comes last by index and holds 6, so 6 goes from the tail and the legs, while 4
         // stays in the head and the legs. Filling the tail before the legs makes no difference to
         // that choice.
         c.Net(kHead).AddCommand(MotionCommand::kDummy, 4);
         c.Net(kTail).AddCommand(MotionCommand::kDummy, 6);
         c.Net(kLegs).AddCommand(MotionCommand::kDummy, 6);
         c.Net(kLegs).AddCommand(MotionCommand::kDummy, 4);
       },
       "Kinex::ProcessOfDeadLock ### error ###\n"
       "\terr(3): no all/part-com for dummy -> remove\n"
       "\t0: stop oNeutral(node) \n"
       "\t1: stop oNeutral(node) \n"
       "   \t0x4 dummy \n"
       "\t2: stop oNeutral(node) \n"
       "   \t0x6 dummy \n"
       "   \t0x4 dummy \n"
       "\t3: stop oNeutral(node) \n"
       "   \t0x6 dummy \n",
       {"", "   \t0x4 dummy \n", "   \t0x4 dummy \n", ""},
       false},
      {"err(3) not for a dummy whose part command waits",
       [](Rig& c) {
         // Dummy 8 is backed by the legs' own command 8, so it is no orphan although the whole
         // body has nothing queued. The tail, without an entry for 8, triggers no repair either.
         c.Net(kHead).AddCommand(MotionCommand::kDummy, 8);
         c.Net(kLegs).AddPostureCommand("oStanding", MotionCommand::kNormal, 8, 10);
         // clang-format off
       },
       "", {"", "   \t0x8 dummy \n", "   \t0x8 oStanding(node) \n", ""}, false},
      {"err(4): an emergency stop missing in one network",
       [](Rig& c) {
         // Three of the four networks hold stop 7. The incomplete stop is withdrawn from those
         // three rather than added to the tail, whose own command 8 survives.
         for (int n : {W, kHead, kLegs}) c.Net(n).AddCommand(MotionCommand::kEStop, 7);
         // clang-format on
         c.Net(kTail).AddPostureCommand("oHome", MotionCommand::kNormal, 8, 11);
       },
       "Kinex::ProcessOfDeadLock ### error ###\n"
       "\terr(4): no full estop -> remove estop\n"
       "\t0: stop oNeutral(node) \n"
       "   \t0x7 estop \n"
       "\t1: stop oNeutral(node) \n"
       "   \t0x7 estop \n"
       "\t2: stop oNeutral(node) \n"
       "   \t0x7 estop \n"
       "\t3: stop oNeutral(node) \n"
       "   \t0x8 oHome(node) \n",
       {"", "", "", "   \t0x8 oHome(node) \n"},
       false},
      {"err(5): a network on an arc without a path",
       [](Rig& c) {
         // ClearPath leaves the legs on NToStand with command 2 still queued; the reset then
         // throws that command away as well.
         c.StartMoving(kLegs, "oStanding", 2);
         c.Net(kLegs).ClearPath();
       },
       "Kinex::ProcessOfDeadLock ### error ###\n"
       "\terr(5): on move, but path size = 0 -> initialize\n"
       "\t0: stop oNeutral(node) \n"
       "\t1: stop oNeutral(node) \n"
       "\t2: move NToStand(arc) \n"
       "   \t0x2 oStanding(node) \n"
       "\t3: stop oNeutral(node) \n"
       "Kinex::InitializeNetwork ### error ###\n"
       "\tforce to initialize\n",
       {"", "", "", ""},
       true},
      {"a consistent whole-body command with its dummies is left alone",
       [](Rig& c) {
         // Id 1 ties the moving whole body to the three dummies. A whole-body motion is no
         // conflict while the parts rest, so no line is printed and the buffers stay as seeded.
         c.StartMoving(W, "oSitting", 1);
         for (int p : {kHead, kLegs, kTail}) c.Net(p).AddCommand(MotionCommand::kDummy, 1);
         // clang-format off
       },
       "", {"   \t0x1 oSitting(node) \n", "   \t0x1 dummy \n", "   \t0x1 dummy \n",
            "   \t0x1 dummy \n"},
       false},
  };
  // clang-format on
  for (const DeadLockCase& c : cases) {
    SCOPED_TRACE(c.label);
    Rig t;
    c.seed(t);
    t.kernel_.console.clear();
    t.access_.ProcessOfDeadLock();
    EXPECT_EQ(t.kernel_.console, c.console);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(t.Buffer(n), c.buffers[n]) << "network " << n;
    if (c.initialized) {
      for (int n = 0; n < 4; ++n) {
        NodeID at;
        EXPECT_TRUE(t.Net(n).GetCurrentPosture(at)) << "network " << n;
        EXPECT_EQ(at, NodeID(0)) << "network " << n;
        EXPECT_FALSE(t.Net(n).HasPath()) << "network " << n;
      }
    }
  }
}

// One problem per step: with a dummy at the whole body's front and an orphan dummy in a part, the
// first step repairs only the first; the second step the other.
TEST(DeadLock, OneRepairPerStepInCheckOrder) {
  // Dummy 2 in the whole body fits err(1) and dummy 9 in the head fits err(3). The head's buffer,
  // still holding 9 after the first step, shows that the second repair did not happen silently.
  Rig t;
  t.Net(W).AddCommand(MotionCommand::kDummy, 2);
  t.Net(kHead).AddCommand(MotionCommand::kDummy, 9);
  t.access_.ProcessOfDeadLock();
  EXPECT_NE(t.kernel_.console.find("err(1)"), std::string::npos);
  EXPECT_EQ(t.kernel_.console.find("err(3)"), std::string::npos);
  EXPECT_EQ(t.Buffer(kHead), "   \t0x9 dummy \n");
  t.kernel_.console.clear();
  t.access_.ProcessOfDeadLock();
  EXPECT_NE(t.kernel_.console.find("err(3)"), std::string::npos);
  EXPECT_EQ(t.Buffer(kHead), "");
  t.kernel_.console.clear();
  t.access_.ProcessOfDeadLock();
  EXPECT_EQ(t.kernel_.console, "");
}

}  // namespace
