// POSTRA on the real kernel with the engine driver in Kinex's place: the commands Kinex never
// sends (unknown names and types, other body masks, a start while busy, "NToStand"), stops, held
// results, read from the driver's console, POSTRA's log lines and the simulated robot's trace.
//
// Timing on this platform: the simulated robot plays one frame a tick (8 ms) and asks for more
// only when both of an engine's buffers have played, so POSTRA fills the two buffers together and
// frame k of a motion started between ticks 12 and 13 plays at tick 12 + k. A sensor frame covers
// four ticks and arrives after its last one (frames 0, 4, 8, ...: lastFrame 3, 7, 11, ...). The
// frame number in a result is lastFrame + frames written + 1 of the second buffer of the last
// fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/robot_trace.h"
#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

// clang-format off
const Lines kRegistrations = {
    "register 0x02020001 NToSleep oNeutral->oSleeping mask=0x00000111 from=-,-,- to=0,0,0 entry=engine",
    "register 0x02020001 NToSit oNeutral->oSitting mask=0x00000111 from=-,-,- to=558505,0,0 entry=engine",
    "register 0x02020001 NToPStation oNeutral->oPStation mask=0x00000111 from=-,-,- to=261799,0,0 entry=engine",
    "register 0x02020001 PSToStation oPStation->oStation mask=0x00000111 from=-,-,- to=261799,0,0 entry=engine",
    "register 0x02020001 ReactiveGU oFallDown->oStanding mask=0x00000111 from=-,-,- to=0,0,0 entry=engine",
    "register 0x02020002 NToFD oNeutral->oFallDown mask=0x00000111 from=-,-,- to=-,-,- entry=engine",
};
// clang-format on

const char* const kRefusedStart[] = {" ---- Error! POSTRA::ReceiveCntrl()",
                                     "  Receive Move Command, but Never send Complete/Incomplete."};

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes the scenario of one run into the test program's scratch directory; returns its path.
std::string WriteScenario(const std::string& name, const std::string& text) {
  static const std::string directory = qbxtest::ScratchDirectory();
  std::string path = directory + "/driver-" + name + ".scn";
  qbxtest::WriteFile(path, text);
  return path;
}

qbxtest::BootRun Boot(const std::string& model, const std::string& scenario, int runlengthMs) {
  return qbxtest::BootSystem(
      "model " + model + "\nconnections {source}/tests/system/postra/driver.conf\n" +
      "root {source}/flashcard\nrunlength " + std::to_string(runlengthMs) + "\n" +
      qbxtest::SystemObjectPrograms(scenario) +
      "program POSTRA postra\nprogram Driver engine_driver " + scenario + "\n");
}

// POSTRA's log lines on the system logger's console, without their "[oid:...,prio:1] " prefix.
Lines PostraLog(const qbxtest::BootRun& run) {
  const Lines started = run.LogOf("POSTRA: started as oid ");
  if (started.size() != 1) return {"POSTRA did not start once"};
  char prefix[40];
  std::snprintf(prefix, sizeof prefix, "[oid:%08x,prio:1] ",
                static_cast<unsigned>(std::stoul(started[0].substr(23))));
  Lines out;
  for (const std::string& line : run.Console("OSystemLogger")) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(std::string(prefix).size()));
  }
  return out;
}

// "tick command P,I,D" of one joint at the given ticks, from the robot's trace.
Lines Played(const qbxtest::BootRun& run, const std::string& locator,
             const std::vector<int>& ticks) {
  Lines out;
  for (const qbxtest::JointPlay& play : qbxtest::PlaysOf(run, locator)) {
    if (std::find(ticks.begin(), ticks.end(), play.tick) == ticks.end()) continue;
    out.push_back(std::to_string(play.tick) + " " + std::to_string(play.command) + " " +
                  std::to_string(play.p) + "," + std::to_string(play.i) + "," +
                  std::to_string(play.d));
  }
  return out;
}

const char kFrontKneeJ1[] = "PRM:/r4/c1-Joint2:j1";
const char kFrontKnee[] = "PRM:/r4/c1/c2/c3-Joint2:j3";
const char kHindKnee[] = "PRM:/r5/c1/c2/c3-Joint2:j3";
const char kHeadJ1[] = "PRM:/r1/c1-Joint2:j1";

TEST(PostraDriver, RegistersItsSixMotionsInOneBatchOnBothModels) {
  const std::string scenario = WriteScenario("idle", "# nothing happens\n");
  for (const std::string model : {"QBX-110", "QBX-120"}) {
    SCOPED_TRACE(model);
    const auto run = Boot(model, scenario, 100);
    EXPECT_EQ(run.Console("Driver"), kRegistrations);
    EXPECT_EQ(PostraLog(run), Lines{});
  }
}

// Commands that start nothing: an unknown name or type ends Incomplete at once and is logged; a
// command for another body part, and a stop or emergency stop while idle, leave no trace at all.
// The joints keep the measured pose without force that POSTRA sent at the first sensor frame; an
// Incomplete result still carries that buffer's frame number, 3 + 1 + 1.
TEST(PostraDriver, CommandsThatStartNothing) {
  struct Case {
    const char* name;
    const char* command;
    Lines results;
    Lines log;
  };
  // clang-format off
  const Case cases[] = {
      {"unknown-name", "start type=start name=NToRun from=oNeutral to=oRunning",
       {"result 0x02030002 NToRun oNeutral->oRunning mask=0x00000111 id=-1 to=-,-,- frame=5"},
       {" ---- Error! POSTRA::ReceiveCntrl()", "  Motion Name is Unknown."}},
      {"unknown-type", "start type=0x02010004 name=NToSit from=oNeutral to=oSitting",
       {"result 0x02030002 NToSit oNeutral->oSitting mask=0x00000111 id=-1 to=-,-,- frame=5"},
       {" ---- Error! POSTRA::ReceiveCntrl()", "  KinexMessage is Unknown."}},
      {"legs-mask", "start type=start name=NToSit from=oNeutral to=oSitting mask=0x010", {}, {}},
      {"head-mask-unknown-type", "start type=7 name=NToSit mask=0x100", {}, {}},
      {"estop-idle", "start type=estop name=NToSit from=oNeutral to=oSitting", {}, {}},
      {"stop-idle", "start type=stop name=NToSit from=oNeutral to=oSitting", {}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run =
        Boot("QBX-110", WriteScenario(c.name, std::string("at 100ms ") + c.command + "\n"), 400);
    EXPECT_EQ(run.Console("Driver"), Concat(kRegistrations, c.results));
    EXPECT_EQ(PostraLog(run), c.log);
    EXPECT_EQ(Played(run, kFrontKneeJ1, {13, 50}), (Lines{"13 0 0,0,0", "50 0 0,0,0"}));
  }
}

// "NToStand" is not registered but accepted: 450 frames from the measured pose (0) to poseTable
// row 7 with rising gains, 452 frames from row 7 to row 0 with full gains (the first of them at
// w = 0, the last a repeat of row 0 that ends the motion). The result names frame 913: the last
// two frames were filled after tick 912 with lastFrame 911 (sensor frame 908). The last frame
// itself plays at tick 914.
TEST(PostraDriver, NToStandPlaysToTheStandingPose) {
  // clang-format off
  const auto run = Boot("QBX-110",
                        WriteScenario("stand", "at 100ms start type=start name=NToStand "
                                               "from=oNeutral to=oStanding id=42\n"),
                        7400);
  // clang-format on
  EXPECT_EQ(run.Console("Driver"),
            Concat(kRegistrations, {"result 0x02030001 NToStand oNeutral->oStanding "
                                    "mask=0x00000111 id=-1 to=0,0,0 frame=913"}));
  EXPECT_EQ(PostraLog(run), Lines{});
  // -785398 * 8/3600; row 7 at w = 1 twice; -785398 + (-174532 + 785398) * 8/3600; row 0.
  EXPECT_EQ(Played(run, kFrontKneeJ1, {12, 13, 462, 463, 464, 913, 914, 920}),
            (Lines{"12 0 0,0,0", "13 -1745 0,0,0", "462 -785398 22,4,8", "463 -785398 22,4,8",
                   "464 -784040 22,4,8", "913 -174532 22,4,8", "914 -174532 22,4,8",
                   "920 -174532 22,4,8"}));
  // 2268927 * 8/3600; 2268927 + (436332 - 2268927) * 8/3600; row 0.
  EXPECT_EQ(
      Played(run, kHindKnee, {13, 462, 464, 914}),
      (Lines{"13 5042 0,0,0", "462 2268927 35,4,5", "464 2264854 35,4,5", "914 436332 35,4,5"}));
  EXPECT_EQ(Played(run, "PRM:/r1/c1/c2/c3/c4-Joint2:j4", {462, 914}),
            (Lines{"462 0 14,8,16", "914 -52359 14,8,16"}));
}

// NToPStation runs 451 frames to poseTable row 3 with limp legs, whatever arrives while it runs: a
// stop does not shorten it, and a second start is logged, gets no result and changes nothing of
// the running motion. The result names frame 460: the last frame went alone into buffer 0 after
// tick 462 with lastFrame 459, buffer 1 went out empty (459 + 0 + 1); the frame plays at 463.
TEST(PostraDriver, NToPStationRunsToItsEndWhateverArrives) {
  struct Case {
    const char* name;
    const char* meanwhile;
    Lines log;
  };
  // clang-format off
  const Case cases[] = {
      {"alone", "", {}},
      {"stop", "at 1004ms start type=stop name=NToPStation from=oNeutral to=oPStation\n", {}},
      {"second-start", "at 1004ms start type=start name=NToSleep from=oNeutral to=oSleeping\n",
       {kRefusedStart[0], kRefusedStart[1]}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        std::string("at 100ms start type=start name=NToPStation from=oNeutral to=oPStation\n") +
        c.meanwhile;
    const auto run = Boot("QBX-110", WriteScenario(c.name, text), 3800);
    EXPECT_EQ(run.Console("Driver"),
              Concat(kRegistrations, {"result 0x02030001 NToPStation oNeutral->oPStation "
                                      "mask=0x00000111 id=-1 to=261799,0,0 frame=460"}));
    EXPECT_EQ(PostraLog(run), c.log);
    // 872664 * 8/3600, then row 3, limp; the head with table gains: -174532 * 8/3600, row 3.
    EXPECT_EQ(Played(run, kFrontKnee, {13, 461, 463}),
              (Lines{"13 1939 0,0,0", "461 870724 0,0,0", "463 872664 0,0,0"}));
    EXPECT_EQ(Played(run, kHeadJ1, {13, 463}), (Lines{"13 -387 10,8,12", "463 -174532 10,8,12"}));
  }
}

// An emergency stop while NToSit runs ends it Incomplete at once; the two frames already queued
// (113 and 114, filled after tick 124 with lastFrame 123) play, then the joints hold. Afterwards
// POSTRA is idle and takes the next command.
TEST(PostraDriver, EmergencyStopEndsTheRunningMotion) {
  // clang-format off
  const auto run = Boot("QBX-110",
                        WriteScenario("estop",
                                      "at 100ms start type=start name=NToSit from=oNeutral to=oSitting\n"
                                      "at 1004ms start type=estop name=NToSit from=oNeutral to=oSitting\n"
                                      "at 1204ms start type=start name=PSToStation from=oPStation to=oStation\n"),
                        1300);
  // clang-format on
  EXPECT_EQ(run.Console("Driver"),
            Concat(kRegistrations,
                   {"result 0x02030002 NToSit oNeutral->oSitting mask=0x00000111 id=-1 "
                    "to=558505,0,0 frame=125",
                    "result 0x02030001 PSToStation oPStation->oStation mask=0x00000111 id=-1 "
                    "to=261799,0,0 frame=148"}));
  EXPECT_EQ(PostraLog(run), Lines{});
  // Frame 114: 785398 * 912/3600 with gains 22, 4, 8 scaled by the same fraction.
  EXPECT_EQ(Played(run, kFrontKneeJ1, {126, 127, 150}),
            (Lines{"126 198967 5,1,2", "127 198967 5,1,2", "150 198967 5,1,2"}));
  EXPECT_EQ(Played(run, kFrontKneeJ1, {151}), (Lines{"151 -174532 0,0,0"}));
}

// PSToStation sets poseTable row 3 for one frame, head and tail with table gains, legs limp.
TEST(PostraDriver, PSToStationIsOneFrameWithLimpLegs) {
  // clang-format off
  const auto run = Boot("QBX-110",
                        WriteScenario("station", "at 100ms start type=start name=PSToStation "
                                                 "from=oPStation to=oStation\n"),
                        200);
  // clang-format on
  EXPECT_EQ(run.Console("Driver"),
            Concat(kRegistrations, {"result 0x02030001 PSToStation oPStation->oStation "
                                    "mask=0x00000111 id=-1 to=261799,0,0 frame=12"}));
  const struct {
    const char* locator;
    const char* played;
  } joints[] = {
      {"PRM:/r1/c1-Joint2:j1", "13 -174532 10,8,12"},
      {"PRM:/r1/c1/c2-Joint2:j2", "13 0 13,8,11"},
      {"PRM:/r1/c1/c2/c3-Joint2:j3", "13 0 16,8,12"},
      {"PRM:/r1/c1/c2/c3/c4-Joint2:j4", "13 -52359 14,8,16"},
      {"PRM:/r6/c1-Joint2:j1", "13 0 10,0,24"},
      {"PRM:/r6/c2-Joint2:j2", "13 0 7,0,17"},
      {"PRM:/r4/c1-Joint2:j1", "13 -174532 0,0,0"},
      {"PRM:/r4/c1/c2-Joint2:j2", "13 139626 0,0,0"},
      {"PRM:/r4/c1/c2/c3-Joint2:j3", "13 872664 0,0,0"},
      {"PRM:/r2/c1-Joint2:j1", "13 -174532 0,0,0"},
      {"PRM:/r2/c1/c2-Joint2:j2", "13 139626 0,0,0"},
      {"PRM:/r2/c1/c2/c3-Joint2:j3", "13 872664 0,0,0"},
      {"PRM:/r5/c1-Joint2:j1", "13 -1308996 0,0,0"},
      {"PRM:/r5/c1/c2-Joint2:j2", "13 52359 0,0,0"},
      {"PRM:/r5/c1/c2/c3-Joint2:j3", "13 2356194 0,0,0"},
      {"PRM:/r3/c1-Joint2:j1", "13 -1308996 0,0,0"},
      {"PRM:/r3/c1/c2-Joint2:j2", "13 52359 0,0,0"},
      {"PRM:/r3/c1/c2/c3-Joint2:j3", "13 2356194 0,0,0"},
  };
  for (const auto& joint : joints) {
    EXPECT_EQ(Played(run, joint.locator, {13}), Lines{joint.played}) << joint.locator;
  }
}

// A result that finds the driver's ReturnStatus not ready waits in POSTRA; meanwhile a start is
// refused. The driver's ready sends it, with the frame number of its own motion (lastFrame 23 at
// 204 ms, buffer 1 empty: 23 + 0 + 1).
TEST(PostraDriver, HeldResultLeavesWithTheNextReady) {
  // clang-format off
  const auto run = Boot("QBX-110",
                        WriteScenario("held",
                                      "at 0ms hold service=results\n"
                                      "at 100ms start type=start name=PSToStation from=oPStation to=oStation\n"
                                      "at 204ms start type=start name=PSToStation from=oPStation to=oStation id=2\n"
                                      "at 300ms start type=start name=NToSit from=oNeutral to=oSitting\n"
                                      "at 404ms release service=results\n"),
                        500);
  // clang-format on
  EXPECT_EQ(run.Console("Driver"),
            Concat(kRegistrations,
                   {"hold results",
                    "result 0x02030001 PSToStation oPStation->oStation mask=0x00000111 id=-1 "
                    "to=261799,0,0 frame=12",
                    "release results",
                    "result 0x02030001 PSToStation oPStation->oStation mask=0x00000111 id=-1 "
                    "to=261799,0,0 frame=24"}));
  EXPECT_EQ(PostraLog(run), (Lines{kRefusedStart[0], kRefusedStart[1]}));
  // The refused NToSit played nothing: the front leg still holds the station pose, limp.
  EXPECT_EQ(Played(run, kFrontKneeJ1, {60}), (Lines{"60 -174532 0,0,0"}));
}

}  // namespace
