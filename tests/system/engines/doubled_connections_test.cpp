// A connection file that lists every pair twice: the service manager refuses each repeated line
// with its file and line and connects every pair once, so the robot runs as with the plain file;
// the run still ends with status 1, the mistake named.
// (Connected twice, a subject would keep two records of one observer and wait for ever for the
// second one's ready.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/robot_boot.h"

namespace {

using Lines = std::vector<std::string>;

const Lines kPairs = {
    "Kinex.StartMotion.KinexMessage.S GAITRA.Cntrl.KinexMessage.O",
    "GAITRA.Register.KinexMessage.S Kinex.RegisterMotion.KinexMessage.O",
    "GAITRA.Results.KinexMessage.S Kinex.ReturnStatus.KinexMessage.O",
    "GAITRA.Effector.OCommandVectorData.S OVirtualRobot.Effector.OCommandVectorData.O",
    "OVirtualRobot.Sensor.OSensorFrameVectorData.S GAITRA.Sensor.OSensorFrameVectorData.O",
    "Client.Move.KinexMessage.S Kinex.Move.KinexMessage.O",
    "Kinex.ReportPosture.KinexMessage.S Client.ReportPosture.KinexMessage.O",
    "Kinex.FinishCommand.KinexMessage.S Client.FinishCommand.KinexMessage.O",
};

TEST(DoubledConnections, EachRepeatedPairIsRefusedAndTheRobotRuns) {
  std::string text;
  for (const std::string& pair : kPairs) text += pair + "\n";
  text += "# the same again\n";
  for (const std::string& pair : kPairs) text += pair + "\n";
  const std::string file = qbxtest::ScratchDirectory() + "/doubled.conf";
  qbxtest::WriteFile(file, text);

  qbxtest::RobotSetup setup;
  setup.objects = {"GAITRA"};
  setup.connections = file;
  setup.runlengthMs = 6000;
  setup.root = qbxtest::StorageRootWithBasePostures("oNeutral oNeutral oNeutral oNeutral\n");
  const auto run =
      qbxtest::BootRobot(setup, "at 100ms move type=after mask=0x010 name=oStanding id=1\n");

  // The robot boots a copy of the file (robot_boot.h); the messages name the copy.
  const Lines console = run.Console("OServiceManager");
  ASSERT_FALSE(console.empty());
  const std::string copy = console[0].substr(17, console[0].find(".conf:") + 5 - 17);
  EXPECT_EQ(copy.substr(copy.rfind('/')), "/robot.conf");
  Lines expected;
  for (size_t i = 0; i < kPairs.size(); ++i) {
    expected.push_back("OServiceManager: " + copy + ":" + std::to_string(kPairs.size() + 2 + i) +
                       ": pair already listed on line " + std::to_string(i + 1) + ": " + kPairs[i]);
  }
  for (const std::string& pair : kPairs) {
    expected.push_back("OServiceManager: connect " + pair.substr(0, pair.find(' ')) + " -> " +
                       pair.substr(pair.find(' ') + 1) + ": 0");
  }
  EXPECT_EQ(console, expected);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000010 name=NToStand frame=637",
                   "FinishCommand 0x01030001 id=1 mask=0x00000010 name=oStanding frame=637"}));
  EXPECT_EQ(run.Console("Kinex"), Lines{});
  EXPECT_EQ(run.LogOf("run: "), Lines{"run: ended at virtual time 6000 ms"});
  // A line refused is a mistake in the file: the run says so in its status and summary.
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.LogOf("summary: "), Lines{"summary: OServiceManager failed Init (" +
                                          expected[kPairs.size() - 1].substr(17) + ")"});
}

}  // namespace
