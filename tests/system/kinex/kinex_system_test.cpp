// Kinex on the host kernel with stand-in engines and the scripted client: what crosses the object
// boundaries for each kind of Move request.
#include <gtest/gtest.h>

#include "tests/system/kinex/kinex_boot.h"

namespace kinextest {
namespace {

KinexRun Boot(const std::string& scenario, int runLengthMs = 1500) {
  KinexSetup setup;
  setup.scenario = scenario;
  setup.runLengthMs = runLengthMs;
  return KinexRun(setup);
}

// Move opens only when every engine counted at start has registered: with one engine that never
// sends its last registration, a Move is never taken and no engine is ever started.
TEST(KinexSystem, MoveStaysClosedUntilEveryEngineRegistered) {
  KinexSetup setup;
  setup.scenario = "at 100ms move type=after mask=0x111 name=oSitting id=1\n";
  setup.engineScripts["TailEngine"] = "mask 0x001\n";
  KinexRun run(setup);
  ASSERT_EQ(run.Run().exitStatus, 0) << run.Run().output;
  EXPECT_EQ(run.Client(), Lines{});
  EXPECT_EQ(run.Engine("WholeEngine"), Lines{});
  EXPECT_EQ(run.Kinex(), Lines{});
}

// A motion two arcs away: one StartMotion per arc, the client's block only with the last, one
// ReportPosture per arc and one FinishCommand carrying the block of the last result (its frame).
TEST(KinexSystem, MultiArcPathReportsEachArcAndFinishesOnce) {
  KinexRun run = Boot("at 100ms move type=after mask=0x111 name=SitToStand id=7 block=5,6\n");
  ASSERT_EQ(run.Run().exitStatus, 0) << run.Run().output;
  // clang-format off
  EXPECT_EQ(run.Engine("WholeEngine"),
            (Lines{"recv 0x02010001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                   "send 0x02030001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=15",
                   "recv 0x02010001 mask=0x00000111 name=SitToStand from=oSitting to=oStanding block0=5",
                   "send 0x02030001 mask=0x00000111 name=SitToStand from=oSitting to=oStanding block0=18"}));
  // clang-format on
  EXPECT_EQ(run.Client(),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=18",
                   "FinishCommand 0x01030001 id=7 mask=0x00000111 name=SitToStand frame=18"}));
  EXPECT_EQ(run.Kinex(), Lines{});
}

// A target already reached is finished at once without a motion or a ReportPosture; refused Moves
// come back incomplete with their lines; an irregular type gets only its line.
TEST(KinexSystem, ReachedTargetsAndRefusals) {
  KinexRun run = Boot(
      "at 100ms move type=after mask=0x111 name=oNeutral id=1\n"
      "at 100ms move type=after mask=0x010 name=oSitting id=2\n"
      "at 100ms move type=startpos mask=0x100 name=oFlying id=3\n"
      "at 100ms move type=0x01010009 mask=0x100 name=oStay id=4\n");
  // The names no network holds fail the run; the kernel names them.
  ASSERT_EQ(run.Run().exitStatus, 1) << run.Run().output;
  EXPECT_EQ(run.Run().LogOf("summary: "),
            Lines{"summary: moves failed: legs id 2 oSitting (no posture or motion oSitting in the "
                  "legs network), head id 3 oFlying (no posture or motion oFlying in the head "
                  "network)"});
  EXPECT_EQ(run.Client(),
            (Lines{"FinishCommand 0x01030002 id=2 mask=0x00000010 name=oSitting frame=0",
                   "FinishCommand 0x01030002 id=3 mask=0x00000100 name=oFlying frame=0",
                   "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oNeutral frame=0"}));
  EXPECT_EQ(run.Kinex(), (Lines{"Kinex::NotifyMoveAfter no entry for oSitting",
                                "Kinex::NotifyMoveStartPos no entry for oFlying",
                                "Kinex::NotifyMove error: irregular command"}));
  for (const char* engine : {"WholeEngine", "HeadEngine", "LegsEngine", "TailEngine"}) {
    EXPECT_EQ(run.Engine(engine), Lines{}) << engine;
  }
}

// A Move with an unsupported mask between two valid ones in one notification: it comes back
// incomplete with its line, and the commands before and after it run and finish.
TEST(KinexSystem, AnUnsupportedMaskIsRefusedAndTheNotificationReadOn) {
  KinexRun run = Boot(
      "at 100ms move type=after mask=0x111 name=oSitting id=81\n"
      "at 100ms move type=after mask=0x110 name=oSitting id=82\n"
      "at 100ms move type=after mask=0x010 name=oStanding id=83\n");
  ASSERT_EQ(run.Run().exitStatus, 1) << run.Run().output;
  EXPECT_EQ(run.Run().LogOf("summary: "),
            Lines{"summary: moves failed: mask 0x00000110 id 82 oSitting (no network takes mask "
                  "0x00000110)"});
  EXPECT_EQ(run.Client(),
            (Lines{"FinishCommand 0x01030002 id=82 mask=0x00000110 name=oSitting frame=0",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                   "FinishCommand 0x01030001 id=81 mask=0x00000111 name=oSitting frame=15",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=18",
                   "FinishCommand 0x01030001 id=83 mask=0x00000010 name=oStanding frame=0"}));
  EXPECT_EQ(run.Kinex(), (Lines{"Kinex::Notify() no support network"}));
}

// Two part commands in one notification: the one created first starts first, whatever the
// network index. Before them, the whole body's command brought the parts to the base row.
TEST(KinexSystem, CommandsStartInSequenceOrderAcrossNetworks) {
  KinexRun run = Boot(
      "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
      "at 300ms move type=after mask=0x001 name=StandToStay id=2\n"
      "at 300ms move type=after mask=0x100 name=StandToStay id=3\n");
  ASSERT_EQ(run.Run().exitStatus, 0) << run.Run().output;
  EXPECT_EQ(run.Client("FinishCommand"),
            (Lines{"FinishCommand 0x01030001 id=1 mask=0x00000111 name=oStanding frame=18",
                   "FinishCommand 0x01030001 id=2 mask=0x00000001 name=StandToStay frame=39",
                   "FinishCommand 0x01030001 id=3 mask=0x00000100 name=StandToStay frame=39"}));
}

// Control passes through the base row both ways: a tail command after start-up first brings the
// whole body to "oStanding" (the parts then stand in the row); a whole-body command after that
// first brings the tail back to the row. Kinex's own interpolate arcs are reported, never finished.
TEST(KinexSystem, WholeBodyAndPartsPassThroughTheBaseRow) {
  KinexRun run = Boot(
      "at 100ms move type=after mask=0x001 name=StandToStay id=1\n"
      "at 400ms move type=after mask=0x111 name=StandToSit id=2\n");
  ASSERT_EQ(run.Run().exitStatus, 0) << run.Run().output;
  EXPECT_EQ(run.Client(),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=18",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StandToStay frame=20",
                   "FinishCommand 0x01030001 id=1 mask=0x00000001 name=StandToStay frame=20",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000001 name=StayToStand frame=52",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=StandToSit frame=55",
                   "FinishCommand 0x01030001 id=2 mask=0x00000111 name=StandToSit frame=55"}));
  EXPECT_EQ(run.Kinex(), Lines{});
}

// A stop lets the running arc end and gives up the rest of the path; an interrupt then goes on
// with its own target.
TEST(KinexSystem, StopAndInterrupt) {
  struct Case {
    const char* label;
    const char* scenario;
    Lines client;
  };
  // clang-format off
  const Case cases[] = {
      {"stop", "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
               "at 110ms move type=stop mask=0x111\n",
       {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
        "FinishCommand 0x01030002 id=1 mask=0x00000111 name=oStanding frame=15"}},
      {"interrupt", "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                    "at 110ms move type=interrupt mask=0x111 name=oSitting id=2\n",
       {"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
        "FinishCommand 0x01030002 id=1 mask=0x00000111 name=oStanding frame=15",
        "FinishCommand 0x01030001 id=2 mask=0x00000111 name=oSitting frame=0"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KinexRun run = Boot(c.scenario);
    ASSERT_EQ(run.Run().exitStatus, 0) << run.Run().output;
    EXPECT_EQ(run.Client(), c.client);
    // clang-format off
    EXPECT_EQ(run.Engine("WholeEngine"),
              (Lines{"recv 0x02010001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                     "recv 0x02010002 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                     "send 0x02030001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=15"}));
    // clang-format on
  }
}

// An emergency stop aborts the running motion through its engine; the command ends incomplete and
// every network starts again from "oNeutral".
TEST(KinexSystem, EmergencyStopRestartsFromNeutral) {
  KinexRun run = Boot(
      "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
      "at 110ms move type=estop mask=0\n"
      "at 300ms move type=after mask=0x111 name=oSitting id=2\n");
  ASSERT_EQ(run.Run().exitStatus, 0) << run.Run().output;
  // clang-format off
  EXPECT_EQ(run.Engine("WholeEngine"),
            (Lines{"recv 0x02010001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                   "recv 0x02010003 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                   "send 0x02030002 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=13",
                   "recv 0x02010001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=0",
                   "send 0x02030001 mask=0x00000111 name=NToSit from=oNeutral to=oSitting block0=40"}));
  // clang-format on
  EXPECT_EQ(run.Client(),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=13",
                   "FinishCommand 0x01030002 id=1 mask=0x00000111 name=oStanding frame=13",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=40",
                   "FinishCommand 0x01030001 id=2 mask=0x00000111 name=oSitting frame=40"}));
}

// A part resting at a posture with a looping motion repeats it until a new command arrives; the
// repeats are reported but answer no client.
TEST(KinexSystem, LoopingPostureRepeatsUntilANewCommand) {
  KinexRun run = Boot(
      "at 100ms move type=after mask=0x100 name=StayToCT id=1\n"
      "at 230ms move type=after mask=0x100 name=CTToStay id=2\n",
      400);
  ASSERT_EQ(run.Run().exitStatus, 0) << run.Run().output;
  EXPECT_EQ(run.Client(),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=15",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=18",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StandToStay frame=20",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToCT frame=22",
                   "FinishCommand 0x01030001 id=1 mask=0x00000100 name=StayToCT frame=22",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=24",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=26",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=28",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=30",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=CTToStay frame=32",
                   "FinishCommand 0x01030001 id=2 mask=0x00000100 name=CTToStay frame=32"}));
}

// 101 commands in one network are accepted (the running one counts), the next is refused without a
// line; nothing else is lost.
TEST(KinexSystem, TheCommandLimitRefusesTheHundredAndSecond) {
  KinexSetup setup;
  setup.runLengthMs = 600;
  setup.engineScripts["LegsEngine"] =
      "mask 0x010\nbatch\nmotion NToStand oNeutral oStanding frames=4\n"
      "motion StandToWalk oStanding oWalking frames=100\nmotion WalkToStand oWalking oStanding\n";
  setup.scenario =
      "at 100ms move type=after mask=0x010 name=StandToWalk id=1\n"
      "at 300ms move type=after mask=0x010 name=WalkToStand id=100 count=101\n";
  KinexRun run(setup);
  ASSERT_EQ(run.Run().exitStatus, 0) << run.Run().output;
  EXPECT_EQ(run.Client("FinishCommand"),
            Lines{"FinishCommand 0x01030002 id=200 mask=0x00000010 name=WalkToStand frame=0"});
  EXPECT_EQ(run.Kinex(), Lines{});
}

// While the client does not re-assert ready, FinishCommand messages wait in Kinex, the 100 newest
// of them; they follow one per ready, oldest first, once it does.
TEST(KinexSystem, FinishCommandsWaitForTheClientsReady) {
  KinexRun run = Boot(
      "at 50ms hold service=finish\n"
      "at 100ms move type=after mask=0x100 name=oFlying id=1 count=150\n"
      "at 400ms release service=finish\n");
  // oFlying is no posture of the head: the moves fail the run.
  ASSERT_EQ(run.Run().exitStatus, 1) << run.Run().output;
  Lines expected{"hold finish",
                 "FinishCommand 0x01030002 id=1 mask=0x00000100 name=oFlying frame=0",
                 "release finish"};
  for (int id = 51; id <= 150; ++id) {
    expected.push_back("FinishCommand 0x01030002 id=" + std::to_string(id) +
                       " mask=0x00000100 name=oFlying frame=0");
  }
  EXPECT_EQ(run.Client(), expected);
  EXPECT_EQ(run.Kinex().size(), 150u);
}

}  // namespace
}  // namespace kinextest
