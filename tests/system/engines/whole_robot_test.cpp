// The whole robot on the real kernel: Kinex with POSTRA (whole body), TRAKTA (head), GAITRA (legs)
// and SWAYKA (tail), Rangix, Gravix and Chromix, the simulated robot and the scripted client, wired
// by config/connect/robot-qbx110.conf or robot-qbx120.conf and playing the main job's scenario.
//
// POSTRA's part comes first and is the same on both models: sit, an emergency stop half-way, lie
// down, the fall-down posture, and the get-up from the side that ends upright (kWholeBody and the
// ReactiveGU lines), with nothing on POSTRA's console.
// After POSTRA's part the robot stands (whole body "oStanding"); the base posture row "oStanding"
// in every network (flashcard/VELOR/MW/DATA/P/BASEPOS.CFG) puts the parts there too, so the walk,
// the head move and the tail swing start at once, side by side. On a QBX-120 the tail network is
// empty: its storage medium's row (flashcard-qbx120/) rests the tail at "oNeutral", Kinex has no
// tail motion to offer, and the client refuses a scenario that moves the tail.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/robot_trace.h"
#include "tests/support/system_boot.h"

namespace {

using qbxtest::CommandsAt;
using Lines = std::vector<std::string>;

const Lines kWholeBody = {
    "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=249",
    "FinishCommand 0x01030002 id=1 mask=0x00000111 name=oSitting frame=249",
    "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSleep frame=1161",
    "FinishCommand 0x01030001 id=3 mask=0x00000111 name=oSleeping frame=1161",
    "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToFD frame=1397",
    "FinishCommand 0x01030001 id=5 mask=0x00000111 name=oFallDown frame=1397",
};

const std::string kMainJob = qbxtest::SourceDirectory() + "/config/scenarios/default.scn";

qbxtest::BootRun BootMainJob(const std::string& model, const std::string& scenario = kMainJob) {
  qbxtest::RobotSetup setup;
  setup.model = model;
  setup.runlengthMs = 23000;
  return qbxtest::BootRobotFile(setup, scenario);
}

// Every object but Kinex and the client runs without a console line; every configured pair
// connects.
void ExpectQuietObjects(const qbxtest::BootRun& run) {
  for (const char* name : {"POSTRA", "TRAKTA", "GAITRA", "SWAYKA", "Rangix", "Gravix", "Chromix",
                           "OVirtualRobot", "OSystemLogger", "FileSystemManager"}) {
    EXPECT_EQ(run.Console(name), Lines{}) << name;
  }
  for (const std::string& line : run.Console("OServiceManager")) {
    EXPECT_EQ(line.substr(line.size() - 3), ": 0") << line;
  }
}

TEST(WholeRobot, MainJobOnAQbx110) {
  const auto run = BootMainJob("QBX-110");
  Lines expected = kWholeBody;
  expected.insert(expected.end(),
                  {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=ReactiveGU frame=2009",
                   "FinishCommand 0x01030001 id=6 mask=0x00000111 name=oStanding frame=2009",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StandToStay frame=2008",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StandToStay frame=2008",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StayToSwing frame=2012",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=StandToWalk frame=2136",
                   "FinishCommand 0x01030001 id=9 mask=0x00000100 name=oMoving frame=2136",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oMoving frame=2136",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=oSwinging frame=2141",
                   "FinishCommand 0x01030001 id=11 mask=0x00000001 name=oSwinging frame=2141",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=SwingToStay frame=2140",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToStand frame=2200",
                   "FinishCommand 0x01030001 id=10 mask=0x00000100 name=oStanding frame=2200",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StayToStand frame=2209",
                   "FinishCommand 0x01030001 id=12 mask=0x00000001 name=oStanding frame=2209",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=2412",
                   "FinishCommand 0x01030001 id=7 mask=0x00000010 name=oWalking frame=2412",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=WalkToStand frame=2804",
                   "FinishCommand 0x01030001 id=8 mask=0x00000010 name=oStanding frame=2804"});
  EXPECT_EQ(run.Console("Client"), expected);
  EXPECT_EQ(run.Console("Kinex"), Lines{});
  ExpectQuietObjects(run);
  // At the end the head and the tail stand at zero; the legs hold the stop's last blend frame.
  EXPECT_EQ(
      CommandsAt(run, -1,
                 {"PRM:/r1/c1-Joint2:j1", "PRM:/r1/c1/c2-Joint2:j2", "PRM:/r1/c1/c2/c3-Joint2:j3",
                  "PRM:/r6/c1-Joint2:j1", "PRM:/r6/c2-Joint2:j2"}),
      "0,0,0,0,0");
}

// Without a tail the main job's scenario is refused when the client reads it, at its first tail
// move, before anything runs. The main job without its tail moves plays as on a QBX-110.
TEST(WholeRobot, MainJobOnAQbx120) {
  const auto refused = BootMainJob("QBX-120");
  const std::string why = kMainJob +
                          ":25: key 'mask' of verb 'move' takes a body part of the QBX-120, which "
                          "has no tail, got '0x001'";
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.Console("Client"), Lines{"kinex_client: " + why});
  EXPECT_EQ(refused.LogOf("summary: "), Lines{"summary: Client failed Init (" + why + ")"});

  std::istringstream mainJob(qbxtest::ReadText(kMainJob));
  std::string withoutTail;
  for (std::string line; std::getline(mainJob, line);) {
    if (line.find("mask=0x001 ") == std::string::npos) withoutTail += line + "\n";
  }
  const std::string scenario = qbxtest::ScratchDirectory() + "/no-tail.scn";
  qbxtest::WriteFile(scenario, withoutTail);
  const auto run = BootMainJob("QBX-120", scenario);
  EXPECT_EQ(run.exitStatus, 0);
  Lines expected = kWholeBody;
  expected.insert(expected.end(),
                  {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=ReactiveGU frame=2009",
                   "FinishCommand 0x01030001 id=6 mask=0x00000111 name=oStanding frame=2009",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StandToStay frame=2008",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=StandToWalk frame=2136",
                   "FinishCommand 0x01030001 id=9 mask=0x00000100 name=oMoving frame=2136",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oMoving frame=2136",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToStand frame=2200",
                   "FinishCommand 0x01030001 id=10 mask=0x00000100 name=oStanding frame=2200",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=2412",
                   "FinishCommand 0x01030001 id=7 mask=0x00000010 name=oWalking frame=2412",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=WalkToStand frame=2804",
                   "FinishCommand 0x01030001 id=8 mask=0x00000010 name=oStanding frame=2804"});
  EXPECT_EQ(run.Console("Client"), expected);
  EXPECT_EQ(run.Console("Kinex"), Lines{});
  ExpectQuietObjects(run);
  EXPECT_EQ(CommandsAt(run, -1, {"PRM:/r6/c1-Joint2:j1"}), "none");
}

}  // namespace
