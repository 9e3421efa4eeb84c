// Kinex on the host kernel with stand-in engines and the scripted client: what crosses the object
// boundaries for each kind of Move request.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/system/kinex/kinex_boot.h"

namespace kinextest {
namespace {

// One boot of Kinex with the client's scenario, and what must cross the boundaries.
struct MoveCase {
  const char* name;
  std::string scenario;
  int runLengthMs = 1500;
  std::map<std::string, std::string> engineScripts = {};
  int exitStatus = 0;  // 1 when a move fails the run
  // The run's summary lines, where the case checks them.
  std::optional<Lines> summary = std::nullopt;
  // The client's lines, or only those that begin with clientPrefix when it is set.
  std::string clientPrefix = "";
  Lines client = {};
  std::optional<Lines> kinex = std::nullopt;  // Kinex's own lines, where the case checks them
  std::map<std::string, Lines> engines = {};  // what these engines received and sent
};

const Lines kNoLines{};

// The whole-body engine's lines when a stop or an interrupt arrives during "NToSit": the arc
// plays to its end and is answered complete.
// clang-format off
const Lines kNToSitStopped{
    "recv 0x02010001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
    "recv 0x02010002 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
    "send 0x02030001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=15"};
// clang-format on

// The 150 held FinishCommands of oFlying: the first goes at once, the newest 100 wait for the
// client's ready.
Lines HeldFinishes() {
  Lines lines{"hold finish", "FinishCommand 0x01030002 id=1 mask=0x00000100 name=oFlying frame=0",
              "release finish"};
  for (int id = 51; id <= 150; ++id) {
    lines.push_back("FinishCommand 0x01030002 id=" + std::to_string(id) +
                    " mask=0x00000100 name=oFlying frame=0");
  }
  return lines;
}

// clang-format off
const MoveCase kCases[] = {
    // Move opens only when every engine counted at start has registered: with one engine that
    // never sends its last registration, a Move is never taken and no engine is ever started.
    {.name = "MoveStaysClosedUntilEveryEngineRegistered",
     .scenario = "at 100ms move type=after mask=0x111 name=oSitting id=1\n",
     .engineScripts = {{"TailEngine", "mask 0x001\n"}},
     .client = {},
     .kinex = kNoLines,
     .engines = {{"WholeEngine", {}}}},
    // A motion two arcs away: one StartMotion per arc, the client's block only with the last, one
    // ReportPosture per arc and one FinishCommand carrying the block of the last result (its frame).
    {.name = "MultiArcPathReportsEachArcAndFinishesOnce",
     .scenario = "at 100ms move type=after mask=0x111 name=SitToStand id=7 block=5,6\n",
     .client = {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=18",
                "FinishCommand 0x01030001 id=7 mask=0x00000111 name=SitToStand frame=18"},
     .kinex = kNoLines,
     .engines = {{"WholeEngine",
                  {"recv 0x02010001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                   "send 0x02030001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=15",
                   "recv 0x02010001 mask=0x00000111 name=SitToStand from=oSitting to=oStanding block0=5",
                   "send 0x02030001 mask=0x00000111 name=SitToStand from=oSitting to=oStanding block0=18"}}}},
    // A target already reached is finished at once without a motion or a ReportPosture; refused
    // Moves come back incomplete with their lines; an irregular type gets only its line.
    {.name = "ReachedTargetsAndRefusals",
     .scenario = "at 100ms move type=after mask=0x111 name=oNeutral id=1\n"
                 "at 100ms move type=after mask=0x010 name=oSitting id=2\n"
                 "at 100ms move type=startpos mask=0x100 name=oFlying id=3\n"
                 "at 100ms move type=0x01010009 mask=0x100 name=oStay id=4\n",
     // The names no network holds fail the run; the kernel names them.
     .exitStatus = 1,
     .summary = Lines{"summary: moves failed: legs id 2 oSitting (no posture or motion oSitting in "
                      "the legs network), head id 3 oFlying (no posture or motion oFlying in the "
                      "head network)"},
     .client = {"FinishCommand 0x01030002 id=2 mask=0x00000010 name=oSitting frame=0",
                "FinishCommand 0x01030002 id=3 mask=0x00000100 name=oFlying frame=0",
                "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oNeutral frame=0"},
     .kinex = Lines{"Kinex::NotifyMoveAfter no entry for oSitting",
                    "Kinex::NotifyMoveStartPos no entry for oFlying",
                    "Kinex::NotifyMove error: irregular command"},
     .engines = {{"WholeEngine", {}}, {"HeadEngine", {}}, {"LegsEngine", {}}, {"TailEngine", {}}}},
    // A Move with an unsupported mask between two valid ones in one notification: it comes back
    // incomplete with its line, and the commands before and after it run and finish.
    {.name = "AnUnsupportedMaskIsRefusedAndTheNotificationReadOn",
     .scenario = "at 100ms move type=after mask=0x111 name=oSitting id=81\n"
                 "at 100ms move type=after mask=0x110 name=oSitting id=82\n"
                 "at 100ms move type=after mask=0x010 name=oStanding id=83\n",
     .exitStatus = 1,
     .summary = Lines{"summary: moves failed: mask 0x00000110 id 82 oSitting (no network takes "
                      "mask 0x00000110)"},
     .client = {"FinishCommand 0x01030002 id=82 mask=0x00000110 name=oSitting frame=0",
                "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                "FinishCommand 0x01030001 id=81 mask=0x00000111 name=oSitting frame=15",
                "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=18",
                "FinishCommand 0x01030001 id=83 mask=0x00000010 name=oStanding frame=0"},
     .kinex = Lines{"Kinex::Notify() no support network"}},
    // Two part commands in one notification: the one created first starts first, whatever the
    // network index. Before them, the whole body's command brought the parts to the base row.
    {.name = "CommandsStartInSequenceOrderAcrossNetworks",
     .scenario = "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                 "at 300ms move type=after mask=0x001 name=StandToStay id=2\n"
                 "at 300ms move type=after mask=0x100 name=StandToStay id=3\n",
     .clientPrefix = "FinishCommand",
     .client = {"FinishCommand 0x01030001 id=1 mask=0x00000111 name=oStanding frame=18",
                "FinishCommand 0x01030001 id=2 mask=0x00000001 name=StandToStay frame=39",
                "FinishCommand 0x01030001 id=3 mask=0x00000100 name=StandToStay frame=39"}},
    // Control passes through the base row both ways: a tail command after start-up first brings
    // the whole body to "oStanding" (the parts then stand in the row); a whole-body command after
    // that first brings the tail back to the row. Kinex's own interpolate arcs are reported, never
    // finished.
    {.name = "WholeBodyAndPartsPassThroughTheBaseRow",
     .scenario = "at 100ms move type=after mask=0x001 name=StandToStay id=1\n"
                 "at 400ms move type=after mask=0x111 name=StandToSit id=2\n",
     .client = {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=18",
                "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StandToStay frame=20",
                "FinishCommand 0x01030001 id=1 mask=0x00000001 name=StandToStay frame=20",
                "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StayToStand frame=52",
                "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=StandToSit frame=55",
                "FinishCommand 0x01030001 id=2 mask=0x00000111 name=StandToSit frame=55"},
     .kinex = kNoLines},
    // A stop lets the running arc end and gives up the rest of the path.
    {.name = "StopEndsTheRunningArcAndGivesUpThePath",
     .scenario = "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                 "at 110ms move type=stop mask=0x111\n",
     .client = {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                "FinishCommand 0x01030002 id=1 mask=0x00000111 name=oStanding frame=15"},
     .engines = {{"WholeEngine", kNToSitStopped}}},
    // An interrupt does the same, then goes on with its own target.
    {.name = "InterruptEndsTheRunningArcAndGoesOnToItsTarget",
     .scenario = "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                 "at 110ms move type=interrupt mask=0x111 name=oSitting id=2\n",
     .client = {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                "FinishCommand 0x01030002 id=1 mask=0x00000111 name=oStanding frame=15",
                "FinishCommand 0x01030001 id=2 mask=0x00000111 name=oSitting frame=0"},
     .engines = {{"WholeEngine", kNToSitStopped}}},
    // An emergency stop aborts the running motion through its engine; the command ends incomplete
    // and every network starts again from "oNeutral".
    {.name = "EmergencyStopRestartsFromNeutral",
     .scenario = "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                 "at 110ms move type=estop mask=0\n"
                 "at 300ms move type=after mask=0x111 name=oSitting id=2\n",
     .client = {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=13",
                "FinishCommand 0x01030002 id=1 mask=0x00000111 name=oStanding frame=13",
                "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=40",
                "FinishCommand 0x01030001 id=2 mask=0x00000111 name=oSitting frame=40"},
     .engines = {{"WholeEngine",
                  {"recv 0x02010001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                   "recv 0x02010003 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                   "send 0x02030002 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=13",
                   "recv 0x02010001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                   "send 0x02030001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=40"}}}},
    // A part resting at a posture with a looping motion repeats it until a new command arrives;
    // the repeats are reported but answer no client.
    {.name = "LoopingPostureRepeatsUntilANewCommand",
     .scenario = "at 100ms move type=after mask=0x100 name=StayToCT id=1\n"
                 "at 230ms move type=after mask=0x100 name=CTToStay id=2\n",
     .runLengthMs = 400,
     .client = {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=18",
                "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StandToStay frame=20",
                "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToCT frame=22",
                "FinishCommand 0x01030001 id=1 mask=0x00000100 name=StayToCT frame=22",
                "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=24",
                "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=26",
                "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=28",
                "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=30",
                "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=CTToStay frame=32",
                "FinishCommand 0x01030001 id=2 mask=0x00000100 name=CTToStay frame=32"}},
    // 101 commands in one network are accepted (the running one counts), the next is refused
    // without a line; nothing else is lost.
    {.name = "TheCommandLimitRefusesTheHundredAndSecond",
     .scenario = "at 100ms move type=after mask=0x010 name=StandToWalk id=1\n"
                 "at 300ms move type=after mask=0x010 name=WalkToStand id=100 count=101\n",
     .runLengthMs = 600,
     .engineScripts = {{"LegsEngine",
                        "mask 0x010\nbatch\nmotion NToStand oNeutral oStanding frames=4\n"
                        "motion StandToWalk oStanding oWalking frames=100\n"
                        "motion WalkToStand oWalking oStanding\n"}},
     .clientPrefix = "FinishCommand",
     .client = {"FinishCommand 0x01030002 id=200 mask=0x00000010 name=WalkToStand frame=0"},
     .kinex = kNoLines},
    // While the client does not re-assert ready, FinishCommand messages wait in Kinex, the 100
    // newest of them; they follow one per ready, oldest first, once it does.
    {.name = "FinishCommandsWaitForTheClientsReady",
     .scenario = "at 50ms hold service=finish\n"
                 "at 100ms move type=after mask=0x100 name=oFlying id=1 count=150\n"
                 "at 400ms release service=finish\n",
     // oFlying is no posture of the head: the moves fail the run.
     .exitStatus = 1,
     .client = HeldFinishes(),
     .kinex = Lines(150, "Kinex::NotifyMoveAfter no entry for oFlying")},
};
// clang-format on

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class KinexMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(KinexMove, WhatCrossesTheBoundaries) {
  const MoveCase& c = GetParam();
  KinexSetup setup;
  setup.scenario = c.scenario;
  setup.runLengthMs = c.runLengthMs;
  setup.engineScripts = c.engineScripts;
  KinexRun run(setup);
  ASSERT_EQ(run.Run().exitStatus, c.exitStatus) << run.Run().output;
  if (c.summary) {
    EXPECT_EQ(run.Run().LogOf("summary: "), *c.summary);
  }
  EXPECT_EQ(c.clientPrefix.empty() ? run.Client() : run.Client(c.clientPrefix), c.client);
  if (c.kinex) {
    EXPECT_EQ(run.Kinex(), *c.kinex);
  }
  for (const auto& [engine, lines] : c.engines) {
    EXPECT_EQ(run.Engine(engine), lines) << engine;
  }
}

INSTANTIATE_TEST_SUITE_P(Moves, KinexMove, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kinextest
