/*
 * Reads a boot run's trace file line by line and picks out the play lines of given joints. Each
 * reader opens the file afresh, and a missing trace yields empty results, or "none" per joint,
 * instead of an error.
 */
#include "tests/support/robot_trace.h"

#include <fstream>
#include <sstream>

namespace qbxtest {
namespace {

std::string TracePath(const BootRun& run) { return run.directory + "/out/robot-trace.csv"; }

// Empty fields between commas are kept, but one after a final comma is not: "a,,b" gives three
// fields, "a,b," two.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) out.push_back(field);
  return out;
}

}  // namespace

std::vector<std::string> TraceOf(const BootRun& run, const std::string& locator,
                                 const std::vector<int>& ticks) {
  std::ifstream in(TracePath(run));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    for (int tick : ticks) {
      // The commas close both values, so tick 12 does not match 120. A tick listed twice returns
      // its line twice.
      if (line.rfind(std::to_string(tick) + ",play," + locator + ",", 0) == 0) out.push_back(line);
    }
  }
  return out;
}

std::string CommandsAt(const BootRun& run, int tick, const std::vector<std::string>& joints) {
  std::string out;
  for (const std::string& locator : joints) {
    std::ifstream in(TracePath(run));
    std::string command = "none";
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> f = Fields(line);
      if (f.size() < 4 || f[1] != "play" || f[2] != locator) continue;
      if (tick >= 0 && f[0] != std::to_string(tick)) continue;
      // Later matches overwrite earlier ones, which is how tick -1 ends with the joint's last
      // command.
      command = f[3];
    }
    out += (out.empty() ? "" : ",") + command;
  }
  return out;
}

std::vector<JointPlay> PlaysOf(const BootRun& run, const std::string& locator) {
  std::ifstream in(TracePath(run));
  std::vector<JointPlay> out;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Fields(line);
    // A line cut short of nine fields is skipped; a field that is not a number makes stoi throw.
    if (f.size() != 9 || f[1] != "play" || f[2] != locator) continue;
    out.push_back(JointPlay{std::stoi(f[0]), std::stoi(f[3]), std::stoi(f[4]), std::stoi(f[5]),
                            std::stoi(f[6]), std::stoi(f[7]), std::stoi(f[8])});
  }
  return out;
}

}  // namespace qbxtest
