// Boot texts of the sensing system tests: the service manager, the system logger, the designed and
// the simulated robot with a scenario, Rangix, Gravix and the sensing test client.
#pragma once

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace sensingtest {

using Lines = std::vector<std::string>;

// extraPrograms come after the sensing objects; clientArguments go to sensing_client.
inline qbxtest::BootRun Boot(const std::string& scenario, int runlengthMs,
                             const std::string& clientArguments = "",
                             const std::string& model = "QBX-110",
                             const std::string& extraPrograms = "") {
  return qbxtest::BootSystem(
      "model " + model + "\n" +
      "connections {source}/config/connect/sensing.connect\n"
      "root {source}/flashcard\n"
      "runlength " + std::to_string(runlengthMs) + "\n" +
      "program OServiceManager OServiceManager\n"
      "program OSystemLogger OSystemLogger\n"
      "program ODesignedRobot ODesignedRobot\n"
      "program OVirtualRobot OVirtualRobot --scenario {source}/tests/system/sensing/" + scenario + "\n" +
      "program Rangix rangix\n"
      "program Gravix gravix\n" + extraPrograms +
      "program SensingClient sensing_client " + clientArguments + "\n");
}

// The console lines of an object that begin with a prefix.
inline Lines Starting(const qbxtest::BootRun& run, const std::string& name, const std::string& prefix) {
  Lines out;
  for (const std::string& line : run.Console(name)) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace sensingtest
