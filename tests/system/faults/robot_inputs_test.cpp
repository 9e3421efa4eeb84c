// What other objects hand the simulated robot, as a hostile object hands it: timer messages sent
// to its tick's entry, a command vector rewritten while the robot checks it, and an observer that
// keeps every sensor frame vector. The robot streamed to by the joint client (8 vectors of one
// frame) plays on, the kernel survives, and the run's status and lines say what happened. OIDs by
// boot order: the service manager 1, the robot 2, the designed robot 3, the joint client 4, the
// hostile object 5.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"
#include "tests/system/robot/joint_client_robot.h"

namespace {

using Lines = std::vector<std::string>;

// The joint client's connections and `extra` lines, in a file of the test's own that goes with the
// object.
class Connections {
 public:
  Connections(const std::string& name, const std::string& extra)
      : path_(::testing::TempDir() + "/robot_inputs_" + std::to_string(getpid()) + "_" + name +
              ".connect") {
    std::ofstream out(path_);
    out << "JointClient.Effector.OCommandVectorData.S OVirtualRobot.Effector.OCommandVectorData.O\n"
           "OVirtualRobot.Sensor.OSensorFrameVectorData.S "
           "JointClient.Sensor.OSensorFrameVectorData.O\n"
        << extra;
  }
  ~Connections() { std::remove(path_.c_str()); }
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

qbxtest::BootRun Boot(int runlengthMs, const Connections& connections, const std::string& extra) {
  return qbxtest::BootSystem("model QBX-110\nrunlength " + std::to_string(runlengthMs) +
                             "\nconnections " + connections.path() +
                             "\n"
                             "program OServiceManager OServiceManager\n"
                             "program OVirtualRobot OVirtualRobot --scenario "
                             "{source}/config/robot/world.scn\n"
                             "program ODesignedRobot ODesignedRobot\n"
                             "program JointClient joint_client 8\n" +
                             extra);
}

// Kernel lines that tell of an object's end or of the end of the run.
Lines Endings(const qbxtest::BootRun& run) {
  Lines endings;
  for (const auto& line : run.kernelLog) {
    for (const char* mark : {": died", ": stopped", "run: ended", "summary: ", "interrupted"}) {
      if (line.find(mark) != std::string::npos) {
        endings.push_back(line);
        break;
      }
    }
  }
  return endings;
}

// Timer messages from an object, 512 in one invocation, each a tick later than the last: the robot
// refuses them with one line and plays exactly the trace it plays without them.
TEST(RobotInputs, TicksSentByAnObjectAreRefusedAndTheRobotKeepsVirtualTime) {
  const Connections connections("ticks", "");
  const auto plain = Boot(200, connections, "program H hostile_object\n");
  const auto run =
      Boot(200, connections, "program H hostile_object timer-messages:OVirtualRobot:24:512\n");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.Console("H"),
            (Lines{"timer messages: 512 sent, then status 0", "tallied 0 messages"}));
  EXPECT_EQ(run.Console("OVirtualRobot"),
            (Lines{"OVirtualRobot: refused a tick sent by oid 5: only the kernel's timer plays the "
                   "robot"}));
  EXPECT_EQ(Endings(run), (Lines{"run: ended at virtual time 200 ms"}));
  EXPECT_EQ(plain.exitStatus, 0);
  const std::string trace = qbxtest::TraceOf(run);
  EXPECT_EQ(trace, qbxtest::TraceOf(plain));
  // Ticks 0 to 25 (at 200 ms), none of those the messages were ahead by.
  EXPECT_NE(trace.find("\n25,play,"), std::string::npos);
  EXPECT_EQ(trace.find("\n26,"), std::string::npos);
  EXPECT_EQ(run.Console("JointClient"), plain.Console("JointClient"));
}

// An engine whose thread flips its command vector's item count, frame count and data offset
// between what they should be and what lies past the region while the robot checks the vector,
// every 8 ms for a second: the robot refuses what it sees malformed, plays what it sees whole,
// and the kernel (in whose process the robot runs by default) and the joint client go on.
TEST(RobotInputs, ACommandVectorRewrittenWhileCheckedIsRefusedOrPlayedWhole) {
  const Connections connections(
      "race",
      "Hostile.Effector.OCommandVectorData.S OVirtualRobot.Effector.OCommandVectorData.O\n");
  const auto plain = Boot(1000, Connections("plain", ""), "program H hostile_object\n");
  const auto run = Boot(1000, connections, "program H hostile_robot race-engine\n");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(Endings(run), (Lines{"run: ended at virtual time 1000 ms"}));
  const Lines robot = run.Console("OVirtualRobot");
  for (const std::string& line : robot)
    EXPECT_EQ(line, "OVirtualRobot: refused a command vector from oid 5");
  EXPECT_EQ(run.Console("H"), Lines{});
  // The joint client's head and the sensors read as without the engine, whose leg joint plays
  // the vectors the robot took whole.
  EXPECT_EQ(run.Console("JointClient"), plain.Console("JointClient"));
  EXPECT_NE(qbxtest::TraceOf(run).find(",play,PRM:/r2/c1-Joint2:j1,50000,"), std::string::npos);
}

// An observer that asserts ready after every sensor frame and never hands a region back keeps all
// eight sensor frame vectors after eight frames. The robot says so once, goes on playing, and
// fails its Stop naming the observer: the run's status is 1.
TEST(RobotInputs, AnObserverKeepingEverySensorFrameVectorIsNamedAndFailsTheRun) {
  const Connections connections(
      "hoard",
      "OVirtualRobot.Sensor.OSensorFrameVectorData.S Hostile.Sensor.OSensorFrameVectorData.O\n");
  const auto plain = Boot(1000, Connections("plain", ""), "program H hostile_object\n");
  const auto run = Boot(1000, connections, "program H hostile_robot hoard-sensor\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.Console("OVirtualRobot"),
            (Lines{"OVirtualRobot: no free sensor frame vector at tick 36: oid 5 holds 8",
                   "OVirtualRobot: 23 sensor frames not sent: oid 5 kept 8 of 8 sensor frame "
                   "vectors"}));
  EXPECT_EQ(Endings(run),
            (Lines{"run: ended at virtual time 1000 ms",
                   "summary: OVirtualRobot failed Stop (23 sensor frames not sent: oid 5 kept 8 "
                   "of 8 sensor frame vectors)"}));
  // The commands of the joint client still play whole.
  EXPECT_EQ(run.Console("JointClient"), plain.Console("JointClient"));
}

}  // namespace
