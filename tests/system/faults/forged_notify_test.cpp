// Notifications in another object's name: a test object that no service connects to Kinex (the
// forger) sends Kinex a record as if a connected subject had sent it, straight to the notify entry
// of Kinex's Move or ReturnStatus observer, while the tail runs the client's commands. Kinex's
// runtime refuses it with one line naming the true sender; Kinex does nothing with it, and the
// client's three commands complete exactly as without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/system/engines/tail_scenario.h"

namespace {

using Lines = std::vector<std::string>;

TEST(ForgedNotify, ARecordInAConnectedSubjectsNameIsRefusedAndTheClientsCommandsComplete) {
  struct Case {
    const char* label;
    std::string forger;  // the forger's arguments
    std::string sent;    // the forger's console
    Lines kinex;         // Kinex's console
  };
  // At 150 ms the swing runs and the other two commands wait. OIDs by boot order: Kinex 6,
  // SWAYKA 7, the client 8, the forger 9.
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
    const auto run = qbxtest::BootRobot(setup, tailtest::kTailScenario);
    EXPECT_EQ(run.Console("Forger"), Lines{c.sent});
    EXPECT_EQ(run.Console("Kinex"), c.kinex);
    EXPECT_EQ(run.Console("SWAYKA"), Lines{});
    // The same lines as without the forger.
    EXPECT_EQ(run.Console("Client"), tailtest::kTailClientLines);
  }
}

}  // namespace
