// The simulated robot after a failed Init (unknown model, missing or malformed scenario, a push of
// a joint the model does not have): it says why, its Init and Start fail, and it stays inert for
// the rest of the run; the kernel and the other objects go on to the run length and their
// messages all arrive, and the run ends with status 1 and the robot's reason in its summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

struct FailedInitCase {
  const char* name;
  const char* model;
  std::string scenario;  // file text; empty: the file is not written
  std::string console;
};

std::vector<FailedInitCase> Cases(const std::string& dir) {
  return {
      {"UnknownModel", "QBX-999", "at 0ms distance mm=250\n",
       "OVirtualRobot: unknown robot model 'QBX-999'"},
      {"MissingScenario", "QBX-110", "",
       "OVirtualRobot: " + dir + "/MissingScenario.scn: cannot read: No such file or directory"},
      {"PushOutOfRange", "QBX-110",
       "at 0ms distance mm=250\nat 40ms push joint=PRM:/r1/c1-Joint2:j1 offset=2147483647\n",
       "OVirtualRobot: " + dir +
           "/PushOutOfRange.scn:2: key 'offset' of verb 'push' takes a whole number from "
           "-6283185 to 6283185, got '2147483647'"},
      {"RollNotANumber", "QBX-110", "# tilted\n\nat 0ms attitude roll=nan pitch=0\n",
       "OVirtualRobot: " + dir +
           "/RollNotANumber.scn:3: key 'roll' of verb 'attitude' takes a finite number, got "
           "'nan'"},
      {"NoJointOfTheModel", "QBX-120", "at 0ms push joint=PRM:/r6/c1-Joint2:j1 offset=10\n",
       "OVirtualRobot: " + dir +
           "/NoJointOfTheModel.scn:1: key 'joint' of verb 'push' takes a joint locator of the "
           "QBX-120, got 'PRM:/r6/c1-Joint2:j1'"},
  };
}

TEST(RobotFailedInit, StaysInertWhileTheRestRunsToTheEnd) {
  const std::string dir = qbxtest::ScratchDirectory();
  for (const FailedInitCase& c : Cases(dir)) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".scn";
    if (!c.scenario.empty()) qbxtest::WriteFile(path, c.scenario);
    auto run = qbxtest::BootSystem(std::string("model ") + c.model +
                                   "\nrunlength 100\n"
                                   "program OServiceManager OServiceManager\n"
                                   "program OVirtualRobot OVirtualRobot --scenario " +
                                   path +
                                   "\n"
                                   "program A zelko_testobject timer:64000\n"
                                   "program B zelko_testobject call:A:9 call:OVirtualRobot:4\n");
    EXPECT_EQ(run.Console("OVirtualRobot"), Lines{c.console});
    // The run fails, and its summary says why in the robot's words.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.LogOf("summary: "),
              Lines{"summary: OVirtualRobot failed Init (" + c.console.substr(15) + ")"});
    Lines calls;
    for (const std::string& line : run.LogOf("OVirtualRobot: ")) {
      if (line.find(" -> ") != std::string::npos) calls.push_back(line);
    }
    EXPECT_EQ(calls,
              (Lines{"OVirtualRobot: Init -> status 2", "OVirtualRobot: Start -> status 2",
                     "OVirtualRobot: Stop -> status 0", "OVirtualRobot: Destroy -> status 0"}));
    // A's timer fires at its time and B's call reaches A; the robot, never started, answers
    // nothing.
    EXPECT_EQ(run.Console("A"),
              (Lines{"library static ready", "constructed as oid 3", "DoInit reason 0", "DoStart",
                     "timer:64000 -> status 0", "count 1 from oid 4", "timer 64000 now 64000",
                     "DoStop", "DoDestroy"}));
    EXPECT_EQ(run.Console("B"),
              (Lines{"library static ready", "constructed as oid 4", "DoInit reason 0", "DoStart",
                     "call:A:9 -> status 0 reply 00000002 00000001 eeeeeeee eeeeeeee",
                     "call:OVirtualRobot:4 -> status 7 reply eeeeeeee eeeeeeee eeeeeeee eeeeeeee",
                     "DoStop", "DoDestroy"}));
    // With no tick of the robot pending, the run ends when A's timer has fired.
    EXPECT_EQ(run.LogOf("run: "), (Lines{"run: ended at virtual time 64 ms"}));
    for (const std::string& line : run.kernelLog)
      EXPECT_EQ(line.find("died"), std::string::npos) << line;
  }
}

}  // namespace
