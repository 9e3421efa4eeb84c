// Boot texts of the sensing system tests: the service manager, the system logger, the designed and
// the simulated robot with a scenario, Rangix, Gravix and the sensing test client.
#pragma once

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace sensingtest {

using Lines = std::vector<std::string>;

struct Setup {
  std::string scenario;  // in tests/system/sensing
  int runlengthMs;
  std::string client;  // arguments of sensing_client
  std::string model = "QBX-110";
  bool joints = false;  // add the joint client (gains on head j1 and leg r4 j1)
};

inline qbxtest::BootRun Boot(const Setup& s) {
  const std::string connect = s.joints ? "sensing_joints.connect" : "sensing.connect";
  return qbxtest::BootSystem(
      "model " + s.model + "\n" + "connections {source}/config/connect/" + connect + "\n" +
      "root {source}/flashcard\n"
      "runlength " +
      std::to_string(s.runlengthMs) + "\n" +
      "program OServiceManager OServiceManager\n"
      "program OSystemLogger OSystemLogger\n"
      "program ODesignedRobot ODesignedRobot\n"
      "program OVirtualRobot OVirtualRobot --scenario {source}/tests/system/sensing/" +
      s.scenario +
      "\n"
      "program Rangix rangix\n"
      "program Gravix gravix\n" +
      (s.joints ? "program JointClient joint_client\n" : "") +
      "program SensingClient sensing_client " + s.client + "\n");
}

// The console lines of an object that begin with a prefix.
inline Lines Starting(const qbxtest::BootRun& run, const std::string& name,
                      const std::string& prefix) {
  Lines out;
  for (const std::string& line : run.Console(name)) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace sensingtest
