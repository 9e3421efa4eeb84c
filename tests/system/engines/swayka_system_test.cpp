// SWAYKA on the real kernel with Kinex, the simulated robot and the scripted client: the tail
// motions of a QBX-110, and a QBX-120, which has no tail, where SWAYKA offers nothing and stays
// inert. Read from the client's console, the service manager's and the robot's trace.
//
// The storage root's only base posture row is "oNeutral" in every network, so every tail command
// starts directly. SWAYKA times its motions by the sensor frames (32 ms each): the angles change
// every fourth tick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/robot_trace.h"
#include "tests/system/engines/tail_scenario.h"

namespace {

using qbxtest::CommandsAt;
using tailtest::TailBlock;
using Lines = std::vector<std::string>;

const std::string kTail0 = "PRM:/r6/c1-Joint2:j1";
const std::string kTail1 = "PRM:/r6/c2-Joint2:j2";

qbxtest::RobotSetup TailSetup(const std::string& model, std::vector<std::string> objects) {
  qbxtest::RobotSetup setup;
  setup.model = model;
  setup.objects = std::move(objects);
  setup.runlengthMs = 5000;
  setup.root = qbxtest::StorageRootWithBasePostures("oNeutral oNeutral oNeutral oNeutral\n");
  return setup;
}

// One sine period of 1000 ms with amplitudes 200000 (joint 0) and 400000 (joint 1), a move to
// (100000, -300000) over 500 ms from the measured tail, and back to zero over 500 ms.
TEST(SwaykaSystem, SwingsMovesAndStandsTheTail) {
  const auto run = qbxtest::BootRobot(TailSetup("QBX-110", {"SWAYKA"}), tailtest::kTailScenario);
  // SWAYKA's results name no engine entry (-1, -1); Kinex takes them as SWAYKA's by their sender.
  EXPECT_EQ(run.Console("Client"), tailtest::kTailClientLines);
  EXPECT_EQ(run.Console("SWAYKA"), Lines{});
  EXPECT_EQ(run.Console("Kinex"), Lines{});

  // Every frame carries the tail gains: joint 0 (7, 0, 17), joint 1 (10, 0, 24).
  EXPECT_EQ(qbxtest::TraceOf(run, kTail0, {13}),
            Lines{"13,play,PRM:/r6/c1-Joint2:j1,0,0,0,7,0,17"});
  EXPECT_EQ(qbxtest::TraceOf(run, kTail1, {13}),
            Lines{"13,play,PRM:/r6/c2-Joint2:j2,0,0,0,10,0,24"});
  // The swing from tick 14: t = 32 ms per sensor frame, joint j at
  // trunc(amplitude_j * sin(t * 6.283184 / 1000)); the frame after t passes 1000 plays t' = 1000.
  for (int tick = 14; tick <= 142; ++tick) {
    const int t = tick == 142 ? 1000 : 32 * ((tick - 14) / 4);
    const double s = std::sin(t * 6.283184 / 1000);
    const std::string expected = std::to_string(static_cast<int>(200000 * s)) + "," +
                                 std::to_string(static_cast<int>(400000 * s));
    ASSERT_EQ(CommandsAt(run, tick, {kTail0, kTail1}), expected) << "tick " << tick;
  }
  EXPECT_EQ(CommandsAt(run, 18, {kTail0, kTail1}), "39941,79883");
  // The move starts from the measured tail and ends on its targets; the stand ends on zero.
  EXPECT_EQ(CommandsAt(run, 144, {kTail0, kTail1}), "-54731,-109462");
  EXPECT_EQ(CommandsAt(run, 205, {kTail0, kTail1}), "93810,-292378");
  EXPECT_EQ(CommandsAt(run, 206, {kTail0, kTail1}), "100000,-300000");
  EXPECT_EQ(CommandsAt(run, 207, {kTail0, kTail1}), "82586,-278558");
  EXPECT_EQ(CommandsAt(run, 270, {kTail0, kTail1}), "0,0");
  EXPECT_EQ(CommandsAt(run, -1, {kTail0, kTail1}), "0,0");
}

// A QBX-120 has no tail. A scenario that moves it is refused when the client reads it, before
// anything runs. Even wired as on a QBX-110, SWAYKA registers no service (the service manager finds
// none of its names), sends nothing and moves no tail joint; Kinex expects only TRAKTA, so Move
// opens and the head runs.
TEST(SwaykaSystem, StaysInertOnAQbx120) {
  qbxtest::RobotSetup setup = TailSetup("QBX-120", {"TRAKTA", "SWAYKA"});
  setup.connections = qbxtest::SourceDirectory() + "/config/connect/robot-qbx110.conf";
  const std::string tail = qbxtest::ScratchDirectory() + "/tail.scn";
  qbxtest::WriteFile(tail,
                     "at 100ms move type=after mask=0x100 name=oStay id=2\n"
                     "at 100ms move type=after mask=0x001 name=oSwinging id=1 " +
                         TailBlock(1000, 400000, 200000) + "\n");
  const auto refused = qbxtest::BootRobotFile(setup, tail);
  const std::string why = tail +
                          ":2: key 'mask' of verb 'move' takes a body part of the QBX-120, which "
                          "has no tail, got '0x001'";
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.Console("Client"), Lines{"kinex_client: " + why});
  EXPECT_EQ(refused.LogOf("summary: "), Lines{"summary: Client failed Init (" + why + ")"});

  const auto run =
      qbxtest::BootRobot(setup, "at 100ms move type=after mask=0x100 name=oStay id=2\n");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000100 name=NToStay frame=12",
                   "FinishCommand 0x01030001 id=2 mask=0x00000100 name=oStay frame=12"}));
  EXPECT_EQ(run.Console("Kinex"), Lines{});
  Lines unregistered;
  for (const std::string& line : run.Console("OServiceManager")) {
    if (line.find("no object registered") != std::string::npos) unregistered.push_back(line);
  }
  EXPECT_EQ(
      unregistered,
      (Lines{"OServiceManager: no object registered SWAYKA.Cntrl.KinexMessage.O",
             "OServiceManager: no object registered SWAYKA.Register.KinexMessage.S",
             "OServiceManager: no object registered SWAYKA.Results.KinexMessage.S",
             "OServiceManager: no object registered SWAYKA.Effector.OCommandVectorData.S",
             "OServiceManager: no object registered SWAYKA.Sensor.OSensorFrameVectorData.O"}));
  EXPECT_EQ(run.Console("SWAYKA"), Lines{});
  EXPECT_EQ(CommandsAt(run, -1, {kTail0, kTail1}), "none,none");
  EXPECT_EQ(run.LogOf("SWAYKA: "),
            (Lines{"SWAYKA: started as oid 8", "SWAYKA: entry table registered (14 entries)",
                   "SWAYKA: start-up follow-up {13, 14}", "SWAYKA: end of start-up",
                   "SWAYKA: Init -> status 0", "SWAYKA: Start -> status 0",
                   "SWAYKA: Stop -> status 0", "SWAYKA: Destroy -> status 0"}));
}

}  // namespace
