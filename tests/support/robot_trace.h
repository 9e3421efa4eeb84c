// Readers of the simulated robot's trace (out/robot-trace.csv of a boot run) for the system tests.
// Play lines read "tick,play,locator,command,measured,drive,P,I,D": the command frame a joint plays
// at that 8 ms tick, its measured angle and drive, and the gains in force.
#pragma once

#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace qbxtest {

// One play line of the trace.
struct JointPlay {
  int tick = 0;
  int command = 0;
  int measured = 0;
  int drive = 0;
  int p = 0, i = 0, d = 0;
};

// The play lines of one joint at the given ticks, as written, in trace order.
std::vector<std::string> TraceOf(const BootRun& run, const std::string& locator,
                                 const std::vector<int>& ticks);

// The commanded angles of several joints at one tick, "a,b,c" ("none" for a joint without a line
// there); with tick -1 the last commands of the run.
std::string CommandsAt(const BootRun& run, int tick, const std::vector<std::string>& joints);

// Every play line of one joint, in tick order.
std::vector<JointPlay> PlaysOf(const BootRun& run, const std::string& locator);

}  // namespace qbxtest
