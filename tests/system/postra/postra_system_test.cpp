// POSTRA on the real kernel with Kinex, stand-in engines for the head, legs and tail, the simulated
// robot and the scripted client: what crosses the object boundaries, read from the client's
// console and the robot's trace.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

qbxtest::BootRun Boot(const std::string& model, const std::string& scenario, int runlengthMs) {
  const std::string number = model.substr(4);
  return qbxtest::BootSystem(
      "model " + model + "\n" +
      "connections {source}/config/connect/robot-qbx" + number + ".conf\n"
      "root {source}/flashcard\n"
      "runlength " + std::to_string(runlengthMs) + "\n"
      "program OServiceManager OServiceManager\n"
      "program OSystemLogger OSystemLogger\n"
      "program FileSystemManager FileSystemManager\n"
      "program ODesignedRobot ODesignedRobot\n"
      "program OVirtualRobot OVirtualRobot --scenario " + scenario + "\n"
      "program Kinex kinex\n"
      "program POSTRA postra\n"
      "program HeadEngine standin_engine HeadEngine {source}/config/standin/head.engine\n"
      "program LegsEngine standin_engine LegsEngine {source}/config/standin/legs.engine\n"
      "program TailEngine standin_engine TailEngine {source}/config/standin/tail.engine\n"
      "program Client kinex_client " + scenario + "\n");
}

// Trace lines of one joint at the given ticks.
Lines TraceOf(const qbxtest::BootRun& run, const std::string& locator, const std::vector<int>& ticks) {
  std::ifstream in(run.directory + "/out/robot-trace.csv");
  Lines out;
  for (std::string line; std::getline(in, line);) {
    for (int tick : ticks) {
      if (line.rfind(std::to_string(tick) + ",play," + locator + ",", 0) == 0) out.push_back(line);
    }
  }
  return out;
}

// The main job's scenario: sit, an emergency stop half-way, lie down, the fall-down posture, and
// the get-up from the side that ends upright. The same on both models.
TEST(PostraSystem, DefaultScenarioOnBothModels) {
  const Lines expected = {
      "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=249",
      "FinishCommand 0x01030002 id=1 mask=0x00000111 name=oSitting frame=249",
      "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSleep frame=1161",
      "FinishCommand 0x01030001 id=3 mask=0x00000111 name=oSleeping frame=1161",
      "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToFD frame=1397",
      "FinishCommand 0x01030001 id=5 mask=0x00000111 name=oFallDown frame=1397",
      "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=ReactiveGU frame=2009",
      "FinishCommand 0x01030001 id=6 mask=0x00000111 name=oStanding frame=2009",
  };
  for (const std::string model : {"QBX-110", "QBX-120"}) {
    SCOPED_TRACE(model);
    const auto run = Boot(model, "{source}/config/scenarios/default.scn", 17000);
    EXPECT_EQ(run.Console("Client"), expected);
    EXPECT_EQ(run.Console("POSTRA"), Lines{});  // no refusals, no errors
  }
}

// NToSit frame by frame on the first head joint: the first frame moves 8/3600 of the way with
// zero gains, the P gain reaches 1 at the 45th frame, and the last frame holds the sitting pose
// with full gains at the frame number the result announces.
TEST(PostraSystem, SitFrameByFrame) {
  const auto run = Boot("QBX-110", "{source}/tests/system/postra/sit.scn", 8000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=913",
                   "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oSitting frame=913"}));
  EXPECT_EQ(TraceOf(run, "PRM:/r1/c1-Joint2:j1", {13, 56, 57, 913}),
            (Lines{"13,play,PRM:/r1/c1-Joint2:j1,969,0,0,0,0,0",
                   "56,play,PRM:/r1/c1-Joint2:j1,42663,0,0,0,0,1",
                   "57,play,PRM:/r1/c1-Joint2:j1,43633,21816,340,1,0,1",
                   "913,play,PRM:/r1/c1-Joint2:j1,-436332,-434392,-30,10,8,12"}));
}

}  // namespace
