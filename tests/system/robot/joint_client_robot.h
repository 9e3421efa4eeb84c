// The simulated robot streamed to by the joint client (8 ms of commands a frame), for the tests
// of its trace when a run ends early: the kernel killed, or a signal to it.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/system_boot.h"

namespace qbxtest {

// Boots the robot for `runlength` ms, with `extra` boot lines after it.
inline BootRun BootJointClientRobot(int runlength, const std::string& extra) {
  return BootSystem("model QBX-110\nrunlength " + std::to_string(runlength) +
                    "\n"
                    "connections {source}/config/robot/joint_client.connect\n"
                    "program OServiceManager OServiceManager\n"
                    "program OVirtualRobot OVirtualRobot --scenario "
                    "{source}/config/robot/world.scn\n"
                    "program ODesignedRobot ODesignedRobot\n"
                    "program JointClient joint_client 8\n" +
                    extra);
}

// The robot's trace of a run.
inline std::string TraceOf(const BootRun& run) {
  std::ifstream in(run.directory + "/out/robot-trace.csv", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qbxtest
