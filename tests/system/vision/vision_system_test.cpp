// Chromix on the simulated robot's camera, and TRAKTA tracking a ball through Kinex, on the real
// kernel. The camera takes a picture with every sensor frame, at its last tick (frames 3, 7, 11,
// ...); Chromix takes every other one. Scene positions are pixels seen from the head at rest; the
// head's pan and tilt move the view (docs/scenarios.md).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/system_boot.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kHeadJ1 = "PRM:/r1/c1-Joint2:j1";
const std::string kHeadJ2 = "PRM:/r1/c1/c2-Joint2:j2";
const std::string kHeadJ3 = "PRM:/r1/c1/c2/c3-Joint2:j3";

std::string WriteScenario(const std::string& text) {
  std::string path = qbxtest::ScratchDirectory() + "/scenario.scn";
  qbxtest::WriteFile(path, text);
  return path;
}

qbxtest::BootRun BootChromix(const std::string& scenario, const std::string& client,
                             int runlengthMs, const std::string& connections = "vision.conf",
                             const std::string& morePrograms = "") {
  return qbxtest::BootSystem(
      "model QBX-110\n"
      "connections {source}/config/connect/" +
      connections +
      "\n"
      "root {source}/flashcard\n"
      "runlength " +
      std::to_string(runlengthMs) +
      "\n"
      "program OServiceManager OServiceManager\n"
      "program OSystemLogger OSystemLogger\n"
      "program ODesignedRobot ODesignedRobot\n"
      "program OVirtualRobot OVirtualRobot --scenario " +
      WriteScenario(scenario) +
      "\n"
      "program Chromix chromix\n"
      "program ColourClient colour_client " +
      client + "\n" + morePrograms);
}

qbxtest::BootRun BootTracking(const std::string& model, const std::string& scenario,
                              const std::string& client, int runlengthMs) {
  const std::string path = WriteScenario(scenario);
  return qbxtest::BootSystem(
      "model " + model + "\nconnections {source}/config/connect/vision-tracking.conf\n" +
      "root {source}/flashcard\nrunlength " + std::to_string(runlengthMs) + "\n" +
      qbxtest::SystemObjectPrograms(path) +
      "program Kinex kinex\n"
      "program TRAKTA trakta\n"
      "program WholeEngine standin_engine WholeEngine {source}/config/standin/whole.engine\n"
      "program LegsEngine standin_engine LegsEngine {source}/config/standin/legs.engine\n"
      "program TailEngine standin_engine TailEngine {source}/config/standin/tail.engine\n"
      "program Chromix chromix\n"
      "program ColourClient colour_client " +
      client +
      "\n"
      "program Client kinex_client " +
      path + "\n");
}

// Trace lines "tick,play,locator,command,measured,drive,P,I,D" of one joint.
Lines PlayOf(const qbxtest::BootRun& run, const std::string& locator) {
  std::ifstream in(run.directory + "/out/robot-trace.csv");
  Lines out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string tick, kind, loc;
    std::getline(fields, tick, ',');
    std::getline(fields, kind, ',');
    std::getline(fields, loc, ',');
    if (kind == "play" && loc == locator) out.push_back(line);
  }
  return out;
}

// A ball of colour (140, 200, 150) and radius 5 at (60, 20): 81 pixels, hardware count 5, so
// pixelCount 95; its centre in half pixels (120, 40) and its extent 23 x 23. A blue ball covers the
// image centre, and a bright one (luminance 250) below the first ball makes the brightness ratio
// 100 x 140 / (3 x 250 / 5) = 93. At 660 ms the ball turns orange (160, 190, 80), which the first
// table misses.
const char* const kScene =
    "at 0ms ball x=60 y=20 colour=140,200,150\n"
    "at 0ms ball x=44 y=30 colour=blue radius=2 id=1\n"
    "at 0ms ball x=20 y=50 colour=250,128,128 radius=2 id=2\n"
    "at 660ms ball x=60 y=20 colour=orange\n";

std::string Result(int frame, int mode, int status, const std::string& measured, int ratio) {
  return "result frame=" + std::to_string(frame) + " mode=" + std::to_string(mode) +
         " status=" + std::to_string(status) + " tag=" + std::to_string(frame) + " " + measured +
         " colour=90,190,100 ratio=" + std::to_string(ratio);
}

// Commands and their replies, and the results of channel 2 on every frame Chromix takes (every
// other camera frame: 7, 15, 23, ...). A table reaches the camera while Chromix takes a frame, so
// the frame that applies it counts 0 pixels and the next one sees the ball. A reset invalidates the
// channel in Chromix only: the hardware keeps counting with its table. Replies leave with the next
// frame, after that frame's channel result.
TEST(VisionSystem, ChromixCommandsAndChannelResults) {
  const auto run = BootChromix(kScene,
                               "cdt:100:0:2:0xD2BEA08C "  // band 1 190..210, band 2 140..160
                               "cdt:200:0:2:0xD2BEA08C "  // a second table without a reset
                               "cdt:300:3:9 cdt:320:0:-1:0xD2BEA08C "  // channels out of range
                               "cdt:400:3:2 "                          // count only
                               "cdt:500:1:2 "                          // reset
                               "cdt:600:4:2 cdt:650:7:2 "  // measure; an unknown command
                               // learn from the seed band 1 200..240, band 2 90..110, which misses
                               // the orange ball; the learned table (174..206, 64..96) finds it
                               "cdt:700:2:2:0xF0C86E5A",
                               900);
  const std::string none = "pixels=15 centre=0,0 size=0,0";
  const std::string empty = "pixels=0 centre=0,0 size=0,0";
  const std::string box = "pixels=95 centre=120,40 size=23,23";
  const std::string counted = "pixels=95 centre=0,0 size=0,0";
  EXPECT_EQ(
      run.Console("ColourClient"),
      (Lines{
          Result(7, 4, 6, none, 0),     Result(15, 4, 5, empty, 0),   "reply command=0 status=0",
          Result(23, 4, 5, box, 93),    Result(31, 4, 5, box, 93),    "reply command=0 status=1",
          Result(39, 4, 5, box, 93),    "reply command=3 status=3",   Result(47, 4, 5, box, 93),
          "reply command=0 status=3",   Result(55, 3, 4, counted, 0), "reply command=3 status=0",
          Result(63, 3, 6, counted, 0), "reply command=1 status=0",   Result(71, 3, 6, counted, 0),
          Result(79, 4, 6, counted, 0), "reply command=4 status=0",   Result(87, 4, 6, none, 0),
          "reply command=7 status=2",   Result(95, 4, 5, empty, 0),   "reply command=2 status=0",
          Result(103, 4, 5, box, 100),  Result(111, 4, 5, box, 100),
      }));
  EXPECT_EQ(run.Console("Chromix"), Lines{});
  EXPECT_EQ(run.Console("OVirtualRobot"), Lines{});
}

// A command names the requester whose observer gets the reply. Intruder (oid 7) sends a table for
// channel 2 naming ColourClient's Control observer (oid 6, selector 7): Chromix executes it, but
// since the kernel says the command came from another object than the requester's, no reply goes
// to anyone. ColourClient's own table for the same channel then finds the channel busy.
TEST(VisionSystem, NoReplyToAnObserverOfAnotherObject) {
  // The table 0xC8B45A46 takes band 1 180..200 and band 2 70..90: the orange ball.
  const auto run = BootChromix("at 0ms ball x=60 y=20 colour=orange\n", "cdt:200:0:2:0xC8B45A46",
                               400, "vision-intruder.conf",
                               "program Intruder colour_client name:Intruder "
                               "cdt:100:0:2:0xC8B45A46:6:7\n");
  const std::string colour = " colour=16,128,128 ratio=";
  EXPECT_EQ(
      run.Console("ColourClient"),
      (Lines{"result frame=7 mode=4 status=6 tag=7 pixels=15 centre=0,0 size=0,0" + colour + "0",
             "result frame=15 mode=4 status=5 tag=15 pixels=0 centre=0,0 size=0,0" + colour + "0",
             "result frame=23 mode=4 status=5 tag=23 pixels=95 centre=120,40 size=23,23" + colour +
                 "100",
             "result frame=31 mode=4 status=5 tag=31 pixels=95 centre=120,40 size=23,23" + colour +
                 "100",
             "reply command=0 status=1",
             "result frame=39 mode=4 status=5 tag=39 pixels=95 centre=120,40 size=23,23" + colour +
                 "100",
             "result frame=47 mode=4 status=5 tag=47 pixels=95 centre=120,40 size=23,23" + colour +
                 "100"}));
  EXPECT_EQ(run.Console("Intruder"), Lines{});
}

// Trace lines of one joint at the given ticks.
Lines PlayAt(const qbxtest::BootRun& run, const std::string& locator,
             const std::vector<int>& ticks) {
  Lines out;
  for (const std::string& line : PlayOf(run, locator)) {
    for (int tick : ticks)
      if (line.rfind(std::to_string(tick) + ",", 0) == 0) out.push_back(line);
  }
  return out;
}

// TRAKTA fed by Chromix's channel 2 turns the head toward an orange ball off the image centre; the
// camera sees the turn, so the head stops with the ball in the dead zone. The ball then jumps and
// the head follows; when the ball is gone, the untimed tracking ends on its 34th frame without a
// target and Kinex, which repeats the posture's loop, starts it again.
//
// A colour result's offset is applied to the head angles measured when its picture was taken:
// the ball at (60, 20) is seen at (120, 40) half pixels, dx = 88 - 120 = -32 and dy = 60 - 40 = 20,
// so j2 = trunc(-32 x 5156.6535...) = -165012 and j1 = trunc(20 x 7563.0918...) = 151261. The
// next result, from the picture of frame 79, finds the ball within a pixel of the centre
// (offsets 0) and commands the angles measured at frame 79. At 1500 ms the ball jumps to (30, 40),
// seen from the turned head at (14, 50): dx = 60 and dy = -40 from the angles of frame 191, so
// j2 = trunc(-164374 + 309399.21) = 145025 and j1 = trunc(150676 - 302523.67) = -151847.
TEST(VisionSystem, TrackingTurnsTheHeadTowardTheBall) {
  const std::string scenario =
      "at 0ms ball x=60 y=20 colour=orange\n"
      "at 500ms move type=after mask=0x100 name=oCTracking id=1\n"
      "at 1500ms ball x=30 y=40 colour=orange\n"
      "at 2500ms scene clear=balls\n";
  const std::vector<int> ticks = {71, 72, 81, 82, 90, 193, 194, 201, 202, 210, 400};
  for (const std::string model : {"QBX-110", "QBX-120"}) {
    SCOPED_TRACE(model);
    const auto run = BootTracking(model, scenario, "cdt:100:0:2:0xC8B45A46", 3500);
    EXPECT_EQ(run.Console("Client"),
              (Lines{"ReportPosture 0x01020001 id=-1 mask=0x00000111 name=NToSit frame=65",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000111 name=SitToStand frame=68",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StandToStay frame=68",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=StayToCT frame=69",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=353",
                     "FinishCommand 0x01030001 id=1 mask=0x00000100 name=oCTracking frame=353",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=385",
                     "ReportPosture 0x01020001 id=-1 mask=0x00000100 name=oCTracking frame=421"}));
    EXPECT_EQ(PlayAt(run, kHeadJ2, ticks),
              (Lines{"71,play,PRM:/r1/c1/c2-Joint2:j2,0,0,0,13,8,11",
                     "72,play,PRM:/r1/c1/c2-Joint2:j2,-165012,-82506,-1289,13,8,11",
                     "81,play,PRM:/r1/c1/c2-Joint2:j2,-165012,-164850,-2,13,8,11",
                     "82,play,PRM:/r1/c1/c2-Joint2:j2,-164367,-164609,3,13,8,11",
                     "90,play,PRM:/r1/c1/c2-Joint2:j2,-164375,-164372,0,13,8,11",
                     "193,play,PRM:/r1/c1/c2-Joint2:j2,-164374,-164374,0,13,8,11",
                     "194,play,PRM:/r1/c1/c2-Joint2:j2,145025,-9675,2417,13,8,11",
                     "201,play,PRM:/r1/c1/c2-Joint2:j2,145025,143816,18,13,8,11",
                     "202,play,PRM:/r1/c1/c2-Joint2:j2,140190,142003,-28,13,8,11",
                     "210,play,PRM:/r1/c1/c2-Joint2:j2,140247,140226,0,13,8,11",
                     "400,play,PRM:/r1/c1/c2-Joint2:j2,140246,140246,0,13,8,11"}));
    EXPECT_EQ(PlayAt(run, kHeadJ1, ticks),
              (Lines{"71,play,PRM:/r1/c1-Joint2:j1,0,0,0,10,8,12",
                     "72,play,PRM:/r1/c1-Joint2:j1,151261,75630,1181,10,8,12",
                     "81,play,PRM:/r1/c1-Joint2:j1,151261,151113,2,10,8,12",
                     "82,play,PRM:/r1/c1-Joint2:j1,150670,150892,-3,10,8,12",
                     "90,play,PRM:/r1/c1-Joint2:j1,150677,150674,0,10,8,12",
                     "193,play,PRM:/r1/c1-Joint2:j1,150676,150676,0,10,8,12",
                     "194,play,PRM:/r1/c1-Joint2:j1,-151847,-585,-2363,10,8,12",
                     "201,play,PRM:/r1/c1-Joint2:j1,-151847,-150665,-18,10,8,12",
                     "202,play,PRM:/r1/c1-Joint2:j1,-147120,-148893,27,10,8,12",
                     "210,play,PRM:/r1/c1-Joint2:j1,-147176,-147155,0,10,8,12",
                     "400,play,PRM:/r1/c1-Joint2:j1,-147175,-147175,0,10,8,12"}));
    // Tracking writes 0 to j3.
    EXPECT_EQ(PlayAt(run, kHeadJ3, {72, 194}),
              (Lines{"72,play,PRM:/r1/c1/c2/c3-Joint2:j3,0,0,0,16,8,12",
                     "194,play,PRM:/r1/c1/c2/c3-Joint2:j3,0,0,0,16,8,12"}));
    EXPECT_EQ(run.Console("ColourClient"), Lines{"reply command=0 status=0"});
    for (const char* quiet : {"TRAKTA", "Chromix", "Kinex", "OVirtualRobot"})
      EXPECT_EQ(run.Console(quiet), Lines{}) << quiet;
  }
}

}  // namespace
