// POSTRA on the real kernel in the whole robot (Kinex, the part engines TRAKTA, GAITRA and SWAYKA,
// Rangix, Gravix), or alone under Kinex where a test plays whole-body motions only, with the
// simulated robot and the scripted client: what crosses the object boundaries, read from the
// client's console and the robot's trace. POSTRA's part of the main job is checked by the
// whole-robot test (tests/system/engines/whole_robot_test.cpp).
//
// Trace lines read "tick,play,locator,command,measured,drive,P,I,D": the command frame a joint
// plays at that 8 ms tick, its measured angle and drive, and the gains in force. From the neutral
// start every motion's first frame plays at tick 13. A result's frame number is POSTRA's estimate
// from its newest sensor frame, which may lie up to three ticks before the last frame plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/robot_trace.h"

namespace {

using qbxtest::CommandsAt;
using qbxtest::TraceOf;
using Lines = std::vector<std::string>;

const std::string kHeadJ1 = "PRM:/r1/c1-Joint2:j1";
const std::string kHeadJ4 = "PRM:/r1/c1/c2/c3/c4-Joint2:j4";
const std::string kFrontJ1 = "PRM:/r4/c1-Joint2:j1";       // joint 6
const std::string kFront2J1 = "PRM:/r2/c1-Joint2:j1";      // joint 9
const std::string kHindJ3 = "PRM:/r5/c1/c2/c3-Joint2:j3";  // joint 14

// The whole robot: POSTRA with the part engines and the sensing objects.
qbxtest::BootRun Boot(const std::string& model, const std::string& scenario, int runlengthMs) {
  qbxtest::RobotSetup setup;
  setup.model = model;
  setup.runlengthMs = runlengthMs;
  return qbxtest::BootRobotFile(setup, scenario);
}

// Boots with a scenario given as text; both the robot and the client play it.
qbxtest::BootRun BootScenario(const std::string& model, const std::string& scenario,
                              int runlengthMs) {
  const std::string path = qbxtest::ScratchDirectory() + "/scenario.scn";
  qbxtest::WriteFile(path, scenario);
  return Boot(model, path, runlengthMs);
}

// POSTRA alone under Kinex, for the whole-body motions: without the part engines Kinex cannot
// resolve its base postures (it says so on its console) but routes whole-body moves the same.
qbxtest::BootRun BootPostraAlone(const std::string& model, const std::string& scenario,
                                 int runlengthMs) {
  qbxtest::RobotSetup setup;
  setup.model = model;
  setup.objects = {"POSTRA"};
  setup.runlengthMs = runlengthMs;
  return qbxtest::BootRobot(setup, scenario);
}

// NToSit frame by frame on the first head joint: the first frame moves 8/3600 of the way with
// zero gains, the P gain reaches 1 at the 45th frame; frame 450 (tick 462) reaches the middle
// pose, frame 451 holds it as the second phase begins and frame 452 sets off toward the sitting
// pose with full gains; frame 901 (tick 913, the frame number the result announces) reaches the
// sitting pose and frame 902, the last, repeats it. A gain request takes effect when its buffer
// is filled, one tick before the buffer's frame plays, so the trace shows frame 450's full gains
// already at tick 461.
TEST(PostraSystem, SitFrameByFrame) {
  const auto run = Boot("QBX-110", "{source}/tests/system/postra/sit.scn", 8000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=913",
                   "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oSitting frame=913"}));
  EXPECT_EQ(TraceOf(run, "PRM:/r1/c1-Joint2:j1", {13, 56, 57, 461, 462, 463, 464, 913, 914}),
            (Lines{"13,play,PRM:/r1/c1-Joint2:j1,969,0,0,0,0,0",
                   "56,play,PRM:/r1/c1-Joint2:j1,42663,0,0,0,0,1",
                   "57,play,PRM:/r1/c1-Joint2:j1,43633,21816,340,1,0,1",
                   "461,play,PRM:/r1/c1-Joint2:j1,435362,434392,15,10,8,12",
                   "462,play,PRM:/r1/c1-Joint2:j1,436332,435362,15,10,8,12",
                   "463,play,PRM:/r1/c1-Joint2:j1,436332,435847,7,10,8,12",
                   "464,play,PRM:/r1/c1-Joint2:j1,434392,435120,-11,10,8,12",
                   "913,play,PRM:/r1/c1-Joint2:j1,-436332,-434392,-30,10,8,12",
                   "914,play,PRM:/r1/c1-Joint2:j1,-436332,-435362,-15,10,8,12"}));
}

// NToFD: 188 frames from the measured neutral pose to the standing row in 1500 ms with full gains
// from the first frame; the 188th frame (tick 200) is the row itself, which the joints then hold.
TEST(PostraSystem, FallDownFrameByFrame) {
  const auto run =
      BootScenario("QBX-110", "at 100ms move type=after mask=0x111 name=oFallDown id=1\n", 3000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToFD frame=197",
                   "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oFallDown frame=197"}));
  EXPECT_EQ(TraceOf(run, kFrontJ1, {12, 13, 14, 199, 200, 201, 370}),
            (Lines{"12,play,PRM:/r4/c1-Joint2:j1,0,0,0,0,0,0",
                   "13,play,PRM:/r4/c1-Joint2:j1,-930,-465,-7,22,4,8",
                   "14,play,PRM:/r4/c1-Joint2:j1,-1861,-1163,-10,22,4,8",
                   "199,play,PRM:/r4/c1-Joint2:j1,-174066,-173135,-14,22,4,8",
                   "200,play,PRM:/r4/c1-Joint2:j1,-174532,-173833,-10,22,4,8",
                   "201,play,PRM:/r4/c1-Joint2:j1,-174532,-174182,-5,22,4,8",
                   "370,play,PRM:/r4/c1-Joint2:j1,-174532,-174531,0,22,4,8"}));
  EXPECT_EQ(CommandsAt(run, 200, {kHeadJ1, kHeadJ4, kHindJ3}), "0,-52359,436332");
  EXPECT_EQ(run.Console("POSTRA"), Lines{});
}

// oStation goes through oPStation: NToPStation moves in 3600 ms to the station row with the legs
// limp (gains 0) and the head at full gains, PSToStation holds that row; Kinex refuses what POSTRA
// did not register ("NToStand" is a motion POSTRA plays but does not offer) before POSTRA hears
// of it.
TEST(PostraSystem, StationThroughTheStationApproach) {
  const auto run = BootScenario("QBX-110",
                                "at 100ms move type=after mask=0x111 name=oStation id=1\n"
                                "at 100ms move type=after mask=0x111 name=oFlying id=2\n"
                                "at 100ms move type=after mask=0x111 name=NToStand id=3\n",
                                5000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"FinishCommand 0x01030002 id=2 mask=0x00000111 name=oFlying frame=0",
                   "FinishCommand 0x01030002 id=3 mask=0x00000111 name=NToStand frame=0",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToPStation frame=460",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=PSToStation frame=460",
                   "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oStation frame=460"}));
  EXPECT_EQ(run.Console("Kinex"), (Lines{"Kinex::NotifyMoveAfter no entry for oFlying",
                                         "Kinex::NotifyMoveAfter no entry for NToStand"}));
  EXPECT_EQ(run.Console("POSTRA"), Lines{});
  // 451 frames from tick 13; w reaches 1 at the 450th.
  EXPECT_EQ(TraceOf(run, kHeadJ1, {13, 462}),
            (Lines{"13,play,PRM:/r1/c1-Joint2:j1,-387,-193,-3,10,8,12",
                   "462,play,PRM:/r1/c1-Joint2:j1,-174532,-174144,-6,10,8,12"}));
  EXPECT_EQ(TraceOf(run, kHindJ3, {13, 461, 462, 600}),
            (Lines{"13,play,PRM:/r5/c1/c2/c3-Joint2:j3,5235,0,0,0,0,0",
                   "461,play,PRM:/r5/c1/c2/c3-Joint2:j3,2350958,0,0,0,0,0",
                   "462,play,PRM:/r5/c1/c2/c3-Joint2:j3,2356194,0,0,0,0,0",
                   "600,play,PRM:/r5/c1/c2/c3-Joint2:j3,2356194,0,0,0,0,0"}));
  EXPECT_EQ(CommandsAt(run, -1, {kHeadJ1, kHeadJ4, kFrontJ1, kFront2J1, kHindJ3}),
            "-174532,-52359,-174532,-174532,2356194");
}

// ReactiveGU after NToFD, from each attitude class: the first get-up frame (tick 201) starts from
// the measured pose; key frame 0 of the class's group is reached at tick 276 and key frame 1 at
// tick 351 (600 ms each). At 2900 ms the robot is set upright; the get-up retargets to the
// upright group, which it plays to its end: 592/600 of the way from its third key frame to the
// standing pose, the last frame before the time of the fourth is reached.
struct GetUpCase {
  const char* attitude;
  int attitudeClass;
  const char* keyFrame0;  // head j1, front j1 under r4, front j1 under r2
  const char* keyFrame1;
  int frame;  // the result's frame number
};

void PrintTo(const GetUpCase& c, std::ostream* out) { *out << c.attitude; }

class GetUpByAttitude : public ::testing::TestWithParam<std::tuple<GetUpCase, std::string>> {};

TEST_P(GetUpByAttitude, PlaysTheGroupOfTheClassThenStandsUp) {
  const auto& [c, model] = GetParam();
  const auto run = BootPostraAlone(model,
                                   std::string("at 0ms attitude ") + c.attitude + "\n" +
                                       "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                                       "at 2900ms attitude roll=0 pitch=0\n",
                                   7000);
  const std::string frame = std::to_string(c.frame);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToFD frame=197",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=ReactiveGU frame=" + frame,
                   "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oStanding frame=" + frame}));
  const std::vector<std::string> joints = {kHeadJ1, kFrontJ1, kFront2J1};
  EXPECT_EQ(CommandsAt(run, 201, joints), "0,-170343,-170343");  // the measured pose
  EXPECT_EQ(CommandsAt(run, 276, joints), c.keyFrame0);
  EXPECT_EQ(CommandsAt(run, 351, joints), c.keyFrame1);
  EXPECT_EQ(CommandsAt(run, -1, joints), "-1163,-175695,-175695");
  EXPECT_EQ(run.Console("POSTRA"), Lines{});
}

const GetUpCase kGetUps[] = {
    {"roll=0 pitch=0", 0, "-436332,-872664,-872664", "-174532,-698131,-785398", 497},
    {"roll=0 pitch=90", 1, "523598,-226892,-226892", "523598,1396263,1396263", 649},
    {"roll=0 pitch=-90", 2, "-1134463,-872664,-872664", "-1221730,-523598,-523598", 649},
    {"roll=-90 pitch=0", 3, "0,-174532,-174532", "261799,349065,-523598", 649},
    {"roll=90 pitch=0", 4, "0,-174532,-174532", "261799,-523598,349065", 649},
    {"roll=180 pitch=0", 5, "-1396263,-174532,-174532", "-1396263,1570796,-872664", 649},
};

INSTANTIATE_TEST_SUITE_P(Classes, GetUpByAttitude,
                         ::testing::Combine(::testing::ValuesIn(kGetUps),
                                            ::testing::Values("QBX-110", "QBX-120")),
                         [](const auto& info) {
                           const std::string model = std::get<1>(info.param);
                           return "Class" + std::to_string(std::get<0>(info.param).attitudeClass) +
                                  "_" + model.substr(0, 3) + model.substr(4);
                         });

// Still on its nose after the four key frames of group 0 (tick 500), the robot starts the
// sequence again from the measured pose (tick 501) and reaches group 0's first key frame once
// more; set upright at 5000 ms it stands up.
TEST(PostraSystem, GetUpRepeatsUntilUpright) {
  const auto run = BootScenario("QBX-110",
                                "at 0ms attitude roll=0 pitch=90\n"
                                "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                                "at 5000ms attitude roll=0 pitch=0\n",
                                10000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToFD frame=197",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=ReactiveGU frame=949",
                   "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oStanding frame=949"}));
  EXPECT_EQ(CommandsAt(run, 500, {kHeadJ1}), "-174066");  // 592/600 toward key frame 3
  EXPECT_EQ(CommandsAt(run, 501, {kHeadJ1}), "-171738");  // the measured head
  EXPECT_EQ(CommandsAt(run, 576, {kHeadJ1, kFrontJ1}), "523598,-226892");
  EXPECT_EQ(CommandsAt(run, -1, {kHeadJ1, kFrontJ1}), "-1163,-175695");
}

// On its left side the robot plays group 2, whose third key frame lasts 1200 ms. Set upright at
// 3240 ms, the class changes 792 ms into that key frame (tick 449): the retarget to the upright
// group's first key frame, 600 ms long, lands exactly on it and goes no further; the next frame
// starts the second key frame from there.
TEST(PostraSystem, GetUpRetargetedLateInALongKeyFrameStopsAtItsTarget) {
  const auto run = BootScenario("QBX-110",
                                "at 0ms attitude roll=-90 pitch=0\n"
                                "at 100ms move type=after mask=0x111 name=oStanding id=1\n"
                                "at 3240ms attitude roll=0 pitch=0\n",
                                8000);
  EXPECT_EQ(run.Console("Client").back(),
            "FinishCommand 0x01030001 id=1 mask=0x00000111 name=oStanding frame=673");
  const std::vector<std::string> joints = {kHeadJ1, kFrontJ1, kFront2J1};
  EXPECT_EQ(CommandsAt(run, 448, {kHeadJ1}), "318231");
  EXPECT_EQ(CommandsAt(run, 449, joints), "-436332,-872664,-872664");
  EXPECT_EQ(CommandsAt(run, 450, joints), "-436332,-872664,-872664");
  EXPECT_EQ(CommandsAt(run, 451, {kHeadJ1}), "-432841");
}

}  // namespace
