// GAITRA on the real kernel with Kinex, the simulated robot and the scripted client: its
// registration, the stand-up from the neutral posture, walking with a walk word, the stop back to
// standing, the kick, and the automatic gait level on both models, read from the client's console
// and the robot's trace.
//
// GAITRA runs here without a whole-body engine. The storage root's only base posture row is
// "oNeutral" in every network, so every leg command starts directly (the whole-body network rests
// at that row's posture). From the neutral start the first leg frame plays at tick 13. A result's
// frame number is GAITRA's estimate from its newest sensor frame (its newest sample + 2, or + 1 for
// a buffer sent empty after the end), which lies a few ticks before the last frame plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/robot_trace.h"

namespace {

using qbxtest::CommandsAt;
using qbxtest::TraceOf;
using Lines = std::vector<std::string>;

// The leg joints, leg 0 (under r4) first; each leg's fore-aft hip, sideways hip and knee.
const std::vector<std::string> kLeg0 = {"PRM:/r4/c1-Joint2:j1", "PRM:/r4/c1/c2-Joint2:j2",
                                        "PRM:/r4/c1/c2/c3-Joint2:j3"};
const std::vector<std::string> kAllLegs = {
    "PRM:/r4/c1-Joint2:j1", "PRM:/r4/c1/c2-Joint2:j2", "PRM:/r4/c1/c2/c3-Joint2:j3",
    "PRM:/r2/c1-Joint2:j1", "PRM:/r2/c1/c2-Joint2:j2", "PRM:/r2/c1/c2/c3-Joint2:j3",
    "PRM:/r5/c1-Joint2:j1", "PRM:/r5/c1/c2-Joint2:j2", "PRM:/r5/c1/c2/c3-Joint2:j3",
    "PRM:/r3/c1-Joint2:j1", "PRM:/r3/c1/c2-Joint2:j2", "PRM:/r3/c1/c2/c3-Joint2:j3"};
const std::string kStandingPose =
    "-174532,0,523598,-174532,0,523598,-174532,0,523598,-174532,0,523598";

// The block of a walk command addressed to "GAITRA2_S": walk word, steps, kick angle (a float's
// bits), the block type, then the name.
std::string WalkBlock(const std::string& walkWord, int steps, const std::string& kickAngle = "0") {
  return "block=" + walkWord + "," + std::to_string(steps) + "," + kickAngle +
         ",0x02000002,0x54494147,0x5f324152,0x53";
}

qbxtest::BootRun BootGaitra(const std::string& model, const std::string& scenario,
                            int runlengthMs) {
  qbxtest::RobotSetup setup;
  setup.model = model;
  setup.objects = {"GAITRA"};
  setup.runlengthMs = runlengthMs;
  setup.root = qbxtest::StorageRootWithBasePostures("oNeutral oNeutral oNeutral oNeutral\n");
  return qbxtest::BootRobot(setup, scenario);
}

// Stand up, walk six steps (walk word 0x0102: set 8, 60 mm/s, turning 10 degrees per second to
// the right) and stop back to standing.
TEST(GaitraSystem, StandsUpWalksAndStopsBackToStanding) {
  const auto run = BootGaitra("QBX-110",
                              "at 100ms move type=after mask=0x010 name=oStanding id=1\n"
                              "at 100ms move type=after mask=0x010 name=oWalking id=2 " +
                                  WalkBlock("0x0102", 6) + "\n" +
                                  "at 100ms move type=after mask=0x010 name=oStanding id=3\n",
                              12000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000010 name=NToStand frame=637",
                   "FinishCommand 0x01030001 id=1 mask=0x00000010 name=oStanding frame=637",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=StandToWalk frame=760",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=973",
                   "FinishCommand 0x01030001 id=2 mask=0x00000010 name=oWalking frame=973",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=WalkToStand frame=1373",
                   "FinishCommand 0x01030001 id=3 mask=0x00000010 name=oStanding frame=1373"}));
  EXPECT_EQ(run.Console("GAITRA"), Lines{});
  EXPECT_EQ(run.Console("Kinex"), Lines{});

  // NToStand: 626 frames of the standing pose (ticks 13 to 638), the gains (0, 128, 0) for the
  // first 3000 ms (374 frames), then (1, 0, 0), then (35, 4, 5). A gain goes to the robot when
  // its frame is made, which may be a tick before that frame plays.
  EXPECT_EQ(CommandsAt(run, 12, {kAllLegs[0]}), "none");
  EXPECT_EQ(CommandsAt(run, 13, kAllLegs), kStandingPose);
  EXPECT_EQ(TraceOf(run, kLeg0[0], {13, 386, 387, 510, 511, 638}),
            (Lines{"13,play,PRM:/r4/c1-Joint2:j1,-174532,0,0,0,128,0",
                   "386,play,PRM:/r4/c1-Joint2:j1,-174532,0,0,0,128,0",
                   "387,play,PRM:/r4/c1-Joint2:j1,-174532,-87266,-1363,1,0,0",
                   "510,play,PRM:/r4/c1-Joint2:j1,-174532,-174531,0,1,0,0",
                   "511,play,PRM:/r4/c1-Joint2:j1,-174532,-174531,0,35,4,5",
                   "638,play,PRM:/r4/c1-Joint2:j1,-174532,-174531,0,35,4,5"}));
  // StandToWalk: a 125-frame blend from the standing pose (tick 639) toward the first gait pose,
  // with the gait's gains (group A: 22/4/8, 20/4/6, 35/4/5); the walk itself from tick 764.
  EXPECT_EQ(CommandsAt(run, 639, kAllLegs), kStandingPose);
  EXPECT_EQ(TraceOf(run, kLeg0[1], {639}), Lines{"639,play,PRM:/r4/c1/c2-Joint2:j2,0,0,0,20,4,6"});
  EXPECT_EQ(CommandsAt(run, 640, {kLeg0[0]}), "-175171");
  EXPECT_EQ(CommandsAt(run, 763, kLeg0), "-253736,195196,849456");
  EXPECT_EQ(CommandsAt(run, 764, kLeg0), "-284329,202266,916603");
  // WalkToStand: stepping in place until four stance entries, then the hold pose (tick 1253)
  // blends in 125 frames toward the standing pose; the last frame (k = 8) is held.
  EXPECT_EQ(CommandsAt(run, 1252, kLeg0), "-425277,109783,1147013");
  EXPECT_EQ(CommandsAt(run, 1253, kLeg0), "-425277,109783,1147013");
  EXPECT_EQ(CommandsAt(run, 1254, {kLeg0[0]}), "-423271");
  EXPECT_EQ(CommandsAt(run, 1377, kLeg0), "-176538,878,528585");
  EXPECT_EQ(CommandsAt(run, -1, kLeg0), "-176538,878,528585");
}

// A stop ends a walk at its next stance entry (Complete); an emergency stop ends the next walk
// with one frame of the hold pose, all feet on the ground (Incomplete), and the legs then hold it.
TEST(GaitraSystem, StopEndsAWalkAndEmergencyStopHoldsThePose) {
  const std::string walk = WalkBlock("0x0102", 40);
  const auto run = BootGaitra("QBX-110",
                              "at 100ms move type=after mask=0x010 name=oStanding id=1\n"
                              "at 100ms move type=after mask=0x010 name=oWalking id=2 " +
                                  walk + "\n" +
                                  "at 7000ms move type=stop mask=0x010\n"
                                  "at 7000ms move type=after mask=0x010 name=oWalking id=3 " +
                                  walk + "\n" + "at 9000ms move type=estop mask=0x010 id=4\n",
                              12000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000010 name=NToStand frame=637",
                   "FinishCommand 0x01030001 id=1 mask=0x00000010 name=oStanding frame=637",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=StandToWalk frame=760",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=876",
                   "FinishCommand 0x01030001 id=2 mask=0x00000010 name=oWalking frame=876",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=1124",
                   "FinishCommand 0x01030002 id=3 mask=0x00000010 name=oWalking frame=1124"}));
  EXPECT_EQ(run.Console("GAITRA"), Lines{});
  const std::string hold =
      "-483570,73231,1171507,-337952,103569,234842,-506772,51386,1455864,-356265,128043,780460";
  EXPECT_EQ(CommandsAt(run, 1126, {kAllLegs[9], kAllLegs[10], kAllLegs[11]}),
            "-644440,178391,1289476");
  EXPECT_EQ(CommandsAt(run, 1127, kAllLegs), hold);
  EXPECT_EQ(CommandsAt(run, -1, kAllLegs), hold);
}

// A tour through all ten motions GAITRA registers, each reached by name through Kinex; the same
// on both models. The kick of leg 0 (walk word 0xf1.., kick angle 0.5) winds up for 400 ms,
// draws the leg through in 400 ms and strikes for 800 ms; the strike's sideways angle -0.5 goes
// beyond the joint's limit of -10 degrees, as kick angles do.
class GaitraTour : public ::testing::TestWithParam<std::string> {};

TEST_P(GaitraTour, EveryRegisteredMotionIsReachable) {
  const auto run = BootGaitra(GetParam(),
                              "at 100ms move type=after mask=0x010 name=oStanding id=1\n"
                              "at 100ms move type=after mask=0x010 name=oWalking id=2 " +
                                  WalkBlock("0x0102", 6) + "\n" +
                                  "at 100ms move type=after mask=0x010 name=oKicking id=3 " +
                                  WalkBlock("0xf100", 0, "0x3f000000") + "\n" +
                                  "at 100ms move type=after mask=0x010 name=oWSuspend id=4\n"
                                  "at 100ms move type=after mask=0x010 name=oSWalking id=5\n"
                                  "at 100ms move type=after mask=0x010 name=oWalking id=6\n"
                                  "at 100ms move type=after mask=0x010 name=oStanding id=7\n"
                                  "at 100ms move type=after mask=0x010 name=oWSuspend id=8\n"
                                  "at 100ms move type=after mask=0x010 name=oStanding id=9\n",
                              20000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000010 name=NToStand frame=637",
                   "FinishCommand 0x01030001 id=1 mask=0x00000010 name=oStanding frame=637",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=StandToWalk frame=760",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=973",
                   "FinishCommand 0x01030001 id=2 mask=0x00000010 name=oWalking frame=973",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oKicking frame=1332",
                   "FinishCommand 0x01030001 id=3 mask=0x00000010 name=oKicking frame=1332",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=WalkToWS frame=1381",
                   "FinishCommand 0x01030001 id=4 mask=0x00000010 name=oWSuspend frame=1381",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oSWalking frame=1573",
                   "FinishCommand 0x01030001 id=5 mask=0x00000010 name=oSWalking frame=1573",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=WSToWalk frame=1621",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=1669",
                   "FinishCommand 0x01030001 id=6 mask=0x00000010 name=oWalking frame=1669",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=WalkToStand frame=1960",
                   "FinishCommand 0x01030001 id=7 mask=0x00000010 name=oStanding frame=1960",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=StandToWS frame=2084",
                   "FinishCommand 0x01030001 id=8 mask=0x00000010 name=oWSuspend frame=2084",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=WSToStand frame=2485",
                   "FinishCommand 0x01030001 id=9 mask=0x00000010 name=oStanding frame=2485"}));
  EXPECT_EQ(run.Console("GAITRA"), Lines{});
  EXPECT_EQ(run.Console("Kinex"), Lines{});

  // The kick starts at the next safe moment of the gait (tick 1040): 50 wind-up frames, the
  // first draw-through frame (r = 1) repeating them; then r = 392/400 ... 8/400 moves the hip
  // from -pi/2 toward 0 and the knee toward pi/2; then 100 strike frames.
  EXPECT_EQ(CommandsAt(run, 1039, kLeg0), "-541301,157692,234842");
  EXPECT_EQ(CommandsAt(run, 1040, kLeg0), "-1570796,523598,2094394");
  EXPECT_EQ(CommandsAt(run, 1089, kLeg0), "-1570796,523598,2094394");
  EXPECT_EQ(CommandsAt(run, 1090, kLeg0), "-1539380,523598,2083922");
  EXPECT_EQ(CommandsAt(run, 1138, kLeg0), "-31415,523598,1581267");
  EXPECT_EQ(CommandsAt(run, 1139, kLeg0), "1570796,-500000,0");
  EXPECT_EQ(CommandsAt(run, 1238, kLeg0), "1570796,-500000,0");
  EXPECT_EQ(CommandsAt(run, 1239, {kLeg0[2]}), "234842");
}

INSTANTIATE_TEST_SUITE_P(Models, GaitraTour, ::testing::Values("QBX-110", "QBX-120"),
                         [](const auto& info) {
                           const std::string model = info.param;
                           return model.substr(0, 3) + model.substr(4);
                         });

// Walk word 0xfe01 lets GAITRA choose the gait level from how the paw switches agree with the
// leg phases, read from each model's own paw-switch items. Kinex repeats the looping walk, one
// stance entry each. With the paws down (3/4 of each cycle agrees) every cycle is good: level 8
// stays, set 8 (cycle 1536 ms, a stance entry every 384 ms). With the paws up only the swing
// quarter agrees: after three bad cycles the level falls to 7, set 7 (cycle 2200 ms, swings of
// 600 ms in front and 500 ms behind: stance entries 450 and 650 ms apart).
struct PawCase {
  const char* paws;
  Lines repeats;  // frames of the repeated walk's results after the first
};

void PrintTo(const PawCase& c, std::ostream* out) { *out << "paws " << c.paws; }

class GaitraGaitLevel : public ::testing::TestWithParam<std::tuple<PawCase, std::string>> {};

TEST_P(GaitraGaitLevel, FollowsThePawSwitchesOfTheModel) {
  const auto& [c, model] = GetParam();
  const auto run = BootGaitra(model,
                              std::string("at 0ms paw leg=all state=") + c.paws + "\n" +
                                  "at 0ms move type=after mask=0x010 name=oStanding id=1\n"
                                  "at 0ms move type=after mask=0x010 name=oWalking id=2 " +
                                  WalkBlock("0xfe01", 16) + "\n",
                              16000);
  Lines expected = {"ReportPosture 0x01020001 id=-1 mask=0x00000010 name=NToStand frame=625",
                    "FinishCommand 0x01030001 id=1 mask=0x00000010 name=oStanding frame=625",
                    "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=StandToWalk frame=748",
                    "ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=1408",
                    "FinishCommand 0x01030001 id=2 mask=0x00000010 name=oWalking frame=1408"};
  for (const std::string& frame : c.repeats) {
    expected.push_back("ReportPosture 0x01020001 id=-1 mask=0x00000010 name=oWalking frame=" +
                       frame);
  }
  EXPECT_EQ(run.Console("Client"), expected);
  EXPECT_EQ(run.Console("GAITRA"), Lines{});
}

const PawCase kPawCases[] = {
    {"down",
     {"1457", "1505", "1553", "1601", "1649", "1697", "1745", "1793", "1841", "1889", "1937",
      "1985"}},
    {"up", {"1457", "1505", "1553", "1600", "1677", "1733", "1812", "1869", "1953"}},
};

INSTANTIATE_TEST_SUITE_P(Paws, GaitraGaitLevel,
                         ::testing::Combine(::testing::ValuesIn(kPawCases),
                                            ::testing::Values("QBX-110", "QBX-120")),
                         [](const auto& info) {
                           const std::string model = std::get<1>(info.param);
                           return std::string("Paws") + std::get<0>(info.param).paws + "_" +
                                  model.substr(0, 3) + model.substr(4);
                         });

}  // namespace
