// TRAKTA on the real kernel with Kinex, the simulated robot and the scripted client: the head
// postures and direct target angles, read from the client's console and the robot's trace.
// (Tracking a colour blob needs the camera and Chromix and is not exercised here.)
//
// TRAKTA runs without a whole-body engine; the storage root's only base posture row is "oNeutral"
// in every network, so every head command starts directly. The first head frame plays at tick 13.
// The posture motions and timed moves are timed by the sensor frames (32 ms each), so their
// frames change every fourth tick. A result's frame number is TRAKTA's estimate from its newest
// sensor frame; the last frame plays up to two ticks later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/robot_boot.h"
#include "tests/support/robot_trace.h"

namespace {

using qbxtest::CommandsAt;
using Lines = std::vector<std::string>;

const std::vector<std::string> kHead = {"PRM:/r1/c1-Joint2:j1", "PRM:/r1/c1/c2-Joint2:j2",
                                        "PRM:/r1/c1/c2/c3-Joint2:j3"};

// The head block addressed to "TRAKTA": mode (5 relative), duration in ms, j1, j2, j3.
std::string HeadBlock(int mode, int durationMs, int j1, int j2, int j3) {
  return "block=" + std::to_string(mode) + "," + std::to_string(durationMs) + "," +
         std::to_string(j1) + "," + std::to_string(j2) + "," + std::to_string(j3) +
         ",0x02000002,0x4b415254,0x4154";
}

qbxtest::BootRun BootTrakta(const std::string& model, const std::string& scenario,
                            int runlengthMs) {
  qbxtest::RobotSetup setup;
  setup.model = model;
  setup.objects = {"TRAKTA"};
  setup.runlengthMs = runlengthMs;
  setup.root = qbxtest::StorageRootWithBasePostures("oNeutral oNeutral oNeutral oNeutral\n");
  return qbxtest::BootRobot(setup, scenario);
}

// Sitting, sleeping, station and standing, one after the other through "oStay": each StayTo...
// motion moves from the measured head to its posture's angles in 500 ms of sensor frames and
// ends on them exactly (j1 -575958, -174532, -261799 and 0; j2 and j3 0); the next ...ToStay holds
// the newest measured angles. TRAKTA looks at no robot model: both models play the same.
class TraktaPostures : public ::testing::TestWithParam<std::string> {};

TEST_P(TraktaPostures, EachPostureEndsOnItsHeadAngles) {
  const auto run = BootTrakta(GetParam(),
                              "at 100ms move type=after mask=0x100 name=oSitting id=1\n"
                              "at 100ms move type=after mask=0x100 name=oSleeping id=2\n"
                              "at 100ms move type=after mask=0x100 name=oStation id=3\n"
                              "at 100ms move type=after mask=0x100 name=oStanding id=4\n",
                              3000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000100 name=NToStay frame=12",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToSit frame=76",
                   "FinishCommand 0x01030001 id=1 mask=0x00000100 name=oSitting frame=76",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=SitToStay frame=76",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToSleep frame=140",
                   "FinishCommand 0x01030001 id=2 mask=0x00000100 name=oSleeping frame=140",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=SleepToStay frame=140",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToStation frame=204",
                   "FinishCommand 0x01030001 id=3 mask=0x00000100 name=oStation frame=204",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StationToStay frame=204",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToStand frame=268",
                   "FinishCommand 0x01030001 id=4 mask=0x00000100 name=oStanding frame=268"}));
  EXPECT_EQ(run.Console("TRAKTA"), Lines{});
  EXPECT_EQ(run.Console("Kinex"), Lines{});
  EXPECT_EQ(CommandsAt(run, 12, kHead), "none,none,none");
  EXPECT_EQ(CommandsAt(run, 13, kHead), "0,0,0");  // NToStay: the measured head
  // 480 ms into StayToSit (w = 0.96), then the last frame at w = 1.
  EXPECT_EQ(CommandsAt(run, 77, kHead), "-552919,0,0");
  EXPECT_EQ(CommandsAt(run, 78, kHead), "-575958,0,0");
  EXPECT_EQ(CommandsAt(run, 79, kHead), "-543089,0,0");  // SitToStay: the measured head
  EXPECT_EQ(CommandsAt(run, 142, kHead), "-174532,0,0");
  EXPECT_EQ(CommandsAt(run, 206, kHead), "-261799,0,0");
  EXPECT_EQ(CommandsAt(run, 269, kHead), "-10320,0,0");
  EXPECT_EQ(CommandsAt(run, 270, kHead), "0,0,0");
  EXPECT_EQ(CommandsAt(run, -1, kHead), "0,0,0");
}

INSTANTIATE_TEST_SUITE_P(Models, TraktaPostures, ::testing::Values("QBX-110", "QBX-120"),
                         [](const auto& info) {
                           const std::string model = info.param;
                           return model.substr(0, 3) + model.substr(4);
                         });

// Direct target angles through "oMoving" and a timed "StayToHome", each with its head block:
// an absolute move over 1000 ms (w = 8/1000 per frame written), a relative one (mode 5) added to
// the measured head, the head brought home over 400 ms, and a 10-second move that a stop ends
// with its next frame on the target.
TEST(TraktaSystem, MovesTheHeadToDirectTargetAngles) {
  const auto run = BootTrakta(
      "QBX-110",
      "at 100ms move type=after mask=0x100 name=oMoving id=1 " +
          HeadBlock(0, 1000, -300000, 400000, 100000) + "\n" +
          "at 100ms move type=after mask=0x100 name=oMoving id=2 " +
          HeadBlock(5, 200, 100000, -100000, 0) + "\n" +
          "at 100ms move type=after mask=0x100 name=StayToHome id=3 " + HeadBlock(0, 400, 0, 0, 0) +
          "\n" + "at 100ms move type=after mask=0x100 name=oMoving id=4 " +
          HeadBlock(0, 10000, 500000, 0, 0) + "\n" + "at 3000ms move type=stop mask=0x100\n",
      6000);
  EXPECT_EQ(run.Console("Client"),
            (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000100 name=NToStay frame=12",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oMoving frame=140",
                   "FinishCommand 0x01030001 id=1 mask=0x00000100 name=oMoving frame=140",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oMoving frame=168",
                   "FinishCommand 0x01030001 id=2 mask=0x00000100 name=oMoving frame=168",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToHome frame=220",
                   "FinishCommand 0x01030001 id=3 mask=0x00000100 name=StayToHome frame=220",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=HomeToStay frame=220",
                   "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oMoving frame=376",
                   "FinishCommand 0x01030001 id=4 mask=0x00000100 name=oMoving frame=376"}));
  EXPECT_EQ(run.Console("TRAKTA"), Lines{});
  // Absolute: w = 0 at tick 14, 0.008 at tick 15, the target from tick 139 on.
  EXPECT_EQ(CommandsAt(run, 14, kHead), "0,0,0");
  EXPECT_EQ(CommandsAt(run, 15, kHead), "-2400,3200,800");
  EXPECT_EQ(CommandsAt(run, 139, kHead), "-300000,400000,100000");
  // Relative: starts from the measured head (-297599, 396799, 99199) and ends 100000 higher on
  // j1 and 100000 lower on j2.
  EXPECT_EQ(CommandsAt(run, 143, kHead), "-297599,396799,99199");
  EXPECT_EQ(CommandsAt(run, 168, kHead), "-197599,296799,99199");
  // Home: from the measured head to zero, reached on the last frame.
  EXPECT_EQ(CommandsAt(run, 174, kHead), "-189151,280415,91264");
  EXPECT_EQ(CommandsAt(run, 222, kHead), "0,0,0");
  // The long move creeps 410 microradians a frame from the measured j1 (-12610) toward 500000;
  // the stop sends the head to the target at once.
  EXPECT_EQ(CommandsAt(run, 377, {kHead[0]}), "50133");
  EXPECT_EQ(CommandsAt(run, 378, kHead), "500000,0,0");
  EXPECT_EQ(CommandsAt(run, -1, kHead), "500000,0,0");
}

}  // namespace
