// An engine killed mid-run: a hostile test object (reaper) has its process killed at a virtual
// time, through the test's signaller.
// The kernel logs the death and has the service manager clean up after it; the service manager
// removes the dead engine from every subject it observed, Kinex's StartMotion and the simulated
// robot's sensor frames, so nothing waits for its ready. Kinex ends the dead engine's command
// Incomplete, fails every later command of its part (no path without the engine's motions), and
// the other parts go on and complete: every Move gets its one FinishCommand.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/signaller.h"

namespace {

using Lines = std::vector<std::string>;

qbxtest::BootRun BootWithReaper(const std::string& victim, int atMs, const std::string& scenario) {
  qbxtest::RobotSetup setup;
  setup.objects = {"POSTRA", "TRAKTA", "GAITRA", "SWAYKA"};
  // One base row at "oNeutral": part commands start directly from there.
  setup.root = qbxtest::StorageRootWithBasePostures("oNeutral oNeutral oNeutral oNeutral\n");
  setup.runlengthMs = 13000;
  setup.extraPrograms = "program Reaper reaper " + victim + " " + std::to_string(atMs) + "\n";
  qbxtest::Signaller signaller;
  return qbxtest::BootRobot(setup, scenario);
}

// Each command id with the type and name of its FinishCommands, in order.
std::map<int, Lines> Finishes(const qbxtest::BootRun& run) {
  std::map<int, Lines> finishes;
  for (const std::string& line : run.Console("Client")) {
    std::istringstream words(line);
    std::string what, type, id, mask, name;
    words >> what >> type >> id >> mask >> name;
    if (what != "FinishCommand") continue;
    const char* kind = type == "0x01030001"   ? "Complete"
                       : type == "0x01030002" ? "Incomplete"
                                              : "?";
    finishes[std::stoi(id.substr(3))].push_back(std::string(kind) + " " + name.substr(5));
  }
  return finishes;
}

// The kernel saw one death, had the service manager clean up after it, ran to the end and named
// the dead object in its summary; the
// service manager removed the engine from both subjects it observed.
void ExpectCleanedUp(const qbxtest::BootRun& run, const std::string& victim, int atMs) {
  Lines deaths;
  for (const std::string& line : run.kernelLog) {
    if (line.rfind("moves: ", 0) == 0) continue;  // each move's outcome: Finishes() reads them
    if (line.find("died") != std::string::npos || line.find("clean-up") != std::string::npos ||
        line.rfind("run: ", 0) == 0 || line.rfind("summary: ", 0) == 0) {
      deaths.push_back(line);
    }
  }
  EXPECT_EQ(deaths, (Lines{victim + ": died (signal 9)",
                           "OServiceManager: clean-up of " + victim + " -> status 0",
                           "run: ended at virtual time 13000 ms", "summary: " + victim + " died"}));
  EXPECT_EQ(run.Console("Reaper"),
            Lines{"killed " + victim + " at " + std::to_string(atMs) + " ms"});
  Lines disconnects;
  for (const std::string& line : run.Console("OServiceManager")) {
    if (line.find("disconnect") != std::string::npos) disconnects.push_back(line);
  }
  EXPECT_EQ(disconnects,
            (Lines{"OServiceManager: disconnect Kinex.StartMotion.KinexMessage.S -> " + victim +
                       ".Cntrl.KinexMessage.O: 0",
                   "OServiceManager: disconnect OVirtualRobot.Sensor.OSensorFrameVectorData.S -> " +
                       victim + ".Sensor.OSensorFrameVectorData.O: 0"}));
}

const std::string kWalk = "block=0x0101,2,0,0x02000002,0x54494147,0x5f324152,0x53";
const std::string kHead = "block=0,1000,-200000,300000,0,0x02000002,0x4b415254,0x4154";
const std::string kTail = "block=0,1000,400000,200000,0,0x02000002,0x59415753,0x414b";

// POSTRA dies while it sits the robot down. Its command and the whole-body command queued behind
// it end Incomplete at once; the whole body rests at "oNeutral", the base row, so the head, legs
// and tail start theirs; a whole-body command sent later fails, a walk sent later runs.
TEST(EngineDeath, PostraKilledWhileSitting) {
  const auto run = BootWithReaper("POSTRA", 1004,
                                  "at 100ms move type=after mask=0x111 name=oSitting id=1\n"
                                  "at 100ms move type=after mask=0x111 name=oSleeping id=2\n"
                                  "at 100ms move type=after mask=0x010 name=oStanding id=3\n"
                                  "at 100ms move type=after mask=0x100 name=oMoving id=4 " +
                                      kHead +
                                      "\n"
                                      "at 100ms move type=after mask=0x001 name=oSwinging id=5 " +
                                      kTail +
                                      "\n"
                                      "at 3000ms move type=after mask=0x111 name=oSitting id=6\n"
                                      "at 3000ms move type=after mask=0x010 name=oWalking id=7 " +
                                      kWalk +
                                      "\n"
                                      "at 3000ms move type=after mask=0x010 name=oStanding id=8\n");
  EXPECT_EQ(Finishes(run), (std::map<int, Lines>{{1, {"Incomplete oSitting"}},
                                                 {2, {"Incomplete oSleeping"}},
                                                 {3, {"Complete oStanding"}},
                                                 {4, {"Complete oMoving"}},
                                                 {5, {"Complete oSwinging"}},
                                                 {6, {"Incomplete oSitting"}},
                                                 {7, {"Complete oWalking"}},
                                                 {8, {"Complete oStanding"}}}));
  ExpectCleanedUp(run, "POSTRA", 1004);
}

// GAITRA dies mid-walk. The walk and the legs' next command end Incomplete, a legs command sent
// later fails; the head and the tail finish theirs, and a whole-body command sent later runs
// (the legs rest at "oNeutral", the base row).
TEST(EngineDeath, GaitraKilledMidWalk) {
  const auto run =
      BootWithReaper("GAITRA", 2004,
                     "at 100ms move type=after mask=0x010 name=oWalking id=1 " + kWalk +
                         "\n"
                         "at 100ms move type=after mask=0x010 name=oStanding id=2\n"
                         "at 100ms move type=after mask=0x100 name=oMoving id=3 " +
                         kHead +
                         "\n"
                         "at 100ms move type=after mask=0x100 name=oStanding id=4\n"
                         "at 100ms move type=after mask=0x001 name=oSwinging id=5 " +
                         kTail +
                         "\n"
                         "at 100ms move type=after mask=0x001 name=oStanding id=6\n"
                         "at 4000ms move type=after mask=0x010 name=oStanding id=7\n"
                         "at 4000ms move type=after mask=0x111 name=oSitting id=8\n");
  EXPECT_EQ(Finishes(run), (std::map<int, Lines>{{1, {"Incomplete oWalking"}},
                                                 {2, {"Incomplete oStanding"}},
                                                 {3, {"Complete oMoving"}},
                                                 {4, {"Complete oStanding"}},
                                                 {5, {"Complete oSwinging"}},
                                                 {6, {"Complete oStanding"}},
                                                 {7, {"Incomplete oStanding"}},
                                                 {8, {"Complete oSitting"}}}));
  ExpectCleanedUp(run, "GAITRA", 2004);
}

}  // namespace
