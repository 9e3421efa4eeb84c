/*
 * Turns a RobotSetup into a boot description and passes it to BootSystem. BootRobot saves its
 * scenario text to a scratch file and continues in BootRobotFile, which first writes the filtered
 * connection configuration that the description then names. The same object table and Booted test
 * decide both which connection lines stay and which programs start, so the two agree.
 */
#include "tests/support/robot_boot.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qbxtest {
namespace {

// Program name and executable of every robot object a setup may name.
struct RobotObject {
  const char* name;
  const char* program;
};
// clang-format off
constexpr RobotObject kRobotObjects[] = {
    {"POSTRA", "postra"}, {"TRAKTA", "trakta"}, {"GAITRA", "gaitra"},
    {"SWAYKA", "swayka"}, {"Rangix", "rangix"}, {"Gravix", "gravix"}, {"Chromix", "chromix"},
};
// clang-format on

bool Booted(const RobotSetup& setup, const std::string& name) {
  // Compares exactly, case included. A name missing from kRobotObjects starts nothing and filters
  // nothing.
  return std::find(setup.objects.begin(), setup.objects.end(), name) != setup.objects.end();
}

// The model's connection configuration without the lines that name a robot object not booted.
std::string Connections(const RobotSetup& setup) {
  // substr(4) drops "QBX-", so "QBX-110" gives robot-qbx110.conf; a model of fewer than four
  // characters throws.
  const std::string path =
      !setup.connections.empty()
          ? setup.connections
          : SourceDirectory() + "/config/connect/robot-qbx" + setup.model.substr(4) + ".conf";
  std::ifstream in(path);
  // An unreadable file would otherwise pass for an empty configuration.
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    bool keep = true;
    for (const RobotObject& o : kRobotObjects) {
      const std::string name = o.name;
      // The name must start the line or follow a space, and end at a dot, so "GAITRA." is not
      // found inside a longer name.
      const bool names =
          line.rfind(name + ".", 0) == 0 || line.find(" " + name + ".") != std::string::npos;
      // One absent object is enough to drop a line that connects two.
      if (names && !Booted(setup, name)) keep = false;
    }
    if (keep) out += line + "\n";
  }
  return out;
}

// The storage medium the model's boot description in config/boot/ names.
std::string ModelRoot(const std::string& model) {
  return model == "QBX-120" ? "{source}/flashcard-qbx120" : "{source}/flashcard";
}

}  // namespace

BootRun BootRobotFile(const RobotSetup& setup, const std::string& scenarioPath) {
  const std::string connections = ScratchDirectory() + "/robot.conf";
  WriteFile(connections, Connections(setup));
  std::string boot = "model " + setup.model + "\nconnections " + connections + "\nroot " +
                     (setup.root.empty() ? ModelRoot(setup.model) : setup.root) + "\nrunlength " +
                     std::to_string(setup.runlengthMs) + "\n" + SystemObjectPrograms(scenarioPath) +
                     "program Kinex kinex\n";
  // Programs start in table order, whatever the order in setup.objects, and a name listed twice
  // starts once.
  for (const RobotObject& o : kRobotObjects) {
    if (Booted(setup, o.name)) boot += std::string("program ") + o.name + " " + o.program + "\n";
  }
  boot += "program Client kinex_client " + scenarioPath + "\n";
  // The extra lines are appended unchanged, so each needs its own line break.
  return BootSystem(boot + setup.extraPrograms);
}

BootRun BootRobot(const RobotSetup& setup, const std::string& scenario) {
  const std::string path = ScratchDirectory() + "/scenario.scn";
  WriteFile(path, scenario);
  return BootRobotFile(setup, path);
}

// The result goes into RobotSetup::root, where it replaces the model's own medium.
std::string StorageRootWithBasePostures(const std::string& rows) {
  std::string root = ScratchDirectory() + "/flashcard";
  WriteFile(root + "/VELOR/MW/DATA/P/BASEPOS.CFG", rows);
  return root;
}

}  // namespace qbxtest
