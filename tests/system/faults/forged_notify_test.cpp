// Notifications in another object's name: a test object that no service connects to Kinex (the
// forger) sends Kinex a record as if a connected subject had sent it, straight to the notify entry
// of Kinex's Move or ReturnStatus observer, while the tail runs the client's commands. Kinex's
// runtime refuses it with one line naming the true sender; Kinex does nothing with it, and the
// client's three commands complete exactly as without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/robot_boot.h"

namespace {

using Lines = std::vector<std::string>;

// The tail block addressed to "SWAYKA": period in ms, joint 1's and joint 0's target or amplitude.
std::string TailBlock(int periodMs, int joint1, int joint0) {
  return "block=0," + std::to_string(periodMs) + "," + std::to_string(joint1) + "," +
         std::to_string(joint0) + ",0,0x02000002,0x59415753,0x414b";
}

// A swing, a move and a stand of the tail, all asked at 100 ms: the swing runs from 100 ms to
// about 1.1 s, the other two wait for it.
const std::string kScenario = "at 100ms move type=after mask=0x001 name=oSwinging id=1 " +
                              TailBlock(1000, 400000, 200000) + "\n" +
                              "at 100ms move type=after mask=0x001 name=oMoving id=2 " +
                              TailBlock(500, -300000, 100000) + "\n" +
                              "at 100ms move type=after mask=0x001 name=oStanding id=3\n";

TEST(ForgedNotify, ARecordInAConnectedSubjectsNameIsRefusedAndTheClientsCommandsComplete) {
  struct Case {
    const char* label;
    std::string forger;  // the forger's arguments
    std::string sent;    // the forger's console
    Lines kinex;         // Kinex's console
  };
  // OIDs by boot order: Kinex 6, SWAYKA 7, the client 8, the forger 9.
  const Case cases[] = {
      {"an emergency stop as the client, to Move",
       "150 Client:5 Kinex:13 0x01010006 0x111 oNeutral",
       "forged oNeutral to Kinex:13 as Client:5 at 150 ms: status 0",
       {"Error ! OObserver(OID:0x6 ,Sel:13)::NotifyHandler()",
        "\tSender (OID:0x9 ,Sel:4294967295) is not the subject (OID:0x8 ,Sel:5)"}},
      {"the running swing's result as SWAYKA, naming SWAYKA's entry, to ReturnStatus",
       "150 SWAYKA:7 Kinex:15 0x02030001 0x001 oSwinging SWAYKA:11",
       "forged oSwinging to Kinex:15 as SWAYKA:7 at 150 ms: status 0",
       {"Error ! OObserver(OID:0x6 ,Sel:15)::NotifyHandler()",
        "\tSender (OID:0x9 ,Sel:4294967295) is not the subject (OID:0x7 ,Sel:7)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    qbxtest::RobotSetup setup;
    setup.objects = {"SWAYKA"};
    setup.runlengthMs = 5000;
    setup.root = qbxtest::StorageRootWithBasePostures("oNeutral oNeutral oNeutral oNeutral\n");
    setup.extraPrograms = "program Forger forger " + c.forger + "\n";
    const auto run = qbxtest::BootRobot(setup, kScenario);
    EXPECT_EQ(run.Console("Forger"), Lines{c.sent});
    EXPECT_EQ(run.Console("Kinex"), c.kinex);
    EXPECT_EQ(run.Console("SWAYKA"), Lines{});
    // The same lines as without the forger.
    EXPECT_EQ(run.Console("Client"),
              (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000001 name=NToStay frame=12",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StayToSwing frame=12",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=oSwinging frame=141",
                     "FinishCommand 0x01030001 id=1 mask=0x00000001 name=oSwinging frame=141",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=SwingToStay frame=140",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=oMoving frame=205",
                     "FinishCommand 0x01030001 id=2 mask=0x00000001 name=oMoving frame=205",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StayToStand frame=269",
                     "FinishCommand 0x01030001 id=3 mask=0x00000001 name=oStanding frame=269"}));
  }
}

}  // namespace
