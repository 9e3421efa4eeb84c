// Boots the whole robot, or a part of it, on the host kernel for the system tests: the system
// objects, the simulated robot and Kinex with the motion engines and sensing objects asked for,
// wired by the model's connection configuration (config/connect/robot-qbx110.conf or
// robot-qbx120.conf) with the lines of objects that are not booted left out, and the scripted
// client playing the scenario.
//
//   qbxtest::RobotSetup setup;
//   setup.objects = {"GAITRA"};
//   setup.runlengthMs = 9000;
//   auto run = qbxtest::BootRobot(setup, "at 100ms move type=after mask=0x010 name=oStanding
//   id=1\n");
#pragma once

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace qbxtest {

struct RobotSetup {
  std::string model = "QBX-110";
  // Robot objects besides Kinex, each by its program name: POSTRA, TRAKTA, GAITRA, SWAYKA,
  // Rangix, Gravix, Chromix. The default is the whole robot.
  std::vector<std::string> objects = {"POSTRA", "TRAKTA", "GAITRA", "SWAYKA",
                                      "Rangix", "Gravix", "Chromix"};
  int runlengthMs = 1000;
  // Storage-medium root; empty for the model's own, as config/boot/ names it: {source}/flashcard,
  // or {source}/flashcard-qbx120 for a QBX-120.
  std::string root;
  // Connection configuration to take the lines from; empty for the model's own.
  std::string connections;
  // Boot lines added after the client (hostile test objects, for example).
  std::string extraPrograms;
};

// Boots with a scenario file that both the simulated robot and the client play.
BootRun BootRobotFile(const RobotSetup& setup, const std::string& scenarioPath);
// Boots with a scenario given as text.
BootRun BootRobot(const RobotSetup& setup, const std::string& scenario);

// A fresh storage-medium root whose base-posture file holds the given rows.
std::string StorageRootWithBasePostures(const std::string& rows);

}  // namespace qbxtest
