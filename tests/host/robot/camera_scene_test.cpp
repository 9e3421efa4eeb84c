// The camera inside the simulated robot: scene verbs, the view from the head's joints, and the
// colour tables that a set-colour-table control names by region id.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "host/robot/camera_scene.h"
#include "host/robot/simulated_robot.h"
#include "services/values/ofbk_image.h"
#include "services/vectors/vector_layout.h"
#include "services/velor/control_numbers.h"

namespace {

using host::robot::Camera;
using host::robot::CameraColour;

host::scenario::Event Event(const std::string& line) {
  auto parsed = host::scenario::Parse(line);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.events.at(0);
}

// An event as written, without the reader's checks: what the camera does with a value that no
// scenario can hold any more.
host::scenario::Event RawEvent(const std::string& line) {
  std::istringstream words(line);
  host::scenario::Event event;
  std::string at, time;
  words >> at >> time >> event.verb;
  for (std::string word; words >> word;) {
    event.args[word.substr(0, word.find('='))] = word.substr(word.find('=') + 1);
  }
  event.text = line.substr(line.find(event.verb));
  return event;
}

std::string Describe(const CameraColour& c) {
  return std::to_string(c.luminance) + "," + std::to_string(c.band1) + "," +
         std::to_string(c.band2);
}

// Each case applies its lines in order and then reads some pixels.
TEST(CameraSceneTest, VerbsPlaceMoveAndClearBalls) {
  struct Probe {
    int x, y;
    std::string colour;
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Probe> probes;
    // clang-format off
  } cases[] = {
      {"a named ball of radius 5 by default",
       {"at 0ms ball x=40 y=30 colour=orange"},
       {{40, 30, "160,190,80"}, {45, 30, "160,190,80"}, {46, 30, "16,128,128"},
        {40, 35, "160,190,80"}, {40, 36, "16,128,128"}}},
      {"a numbered colour, radius and background",
       {"at 0ms scene background=grey", "at 0ms ball x=10 y=10 colour=1,2,3 radius=1"},
       {{10, 11, "1,2,3"}, {11, 11, "100,128,128"}}},
      {"the same id again moves the ball and takes its new colour",
       {"at 0ms ball x=40 y=30 colour=orange id=3", "at 8ms ball x=60 y=20 colour=blue id=3"},
       {{40, 30, "16,128,128"}, {60, 20, "90,100,190"}}},
      {"a later id covers an earlier one",
       {"at 0ms ball x=40 y=30 colour=orange id=2", "at 0ms ball x=42 y=30 colour=green id=1"},
       {{44, 30, "160,190,80"}, {40, 30, "160,190,80"}}},
      {"clear removes every ball and keeps the background",
       {"at 0ms scene background=grey", "at 0ms ball x=40 y=30 colour=orange id=1",
        "at 0ms ball x=50 y=30 colour=blue id=2", "at 8ms scene clear=balls"},
       {{40, 30, "100,128,128"}, {50, 30, "100,128,128"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera camera;
    for (const std::string& line : c.lines)
      ASSERT_TRUE(host::robot::ApplySceneEvent(camera, Event(line)));
    for (const Probe& p : c.probes)
      EXPECT_EQ(Describe(camera.PixelAt(p.x, p.y)), p.colour) << p.x << "," << p.y;
  }
}

// The reader refuses each of these lines; an event built elsewhere with such values is refused by
// the camera too, and changes nothing.
TEST(CameraSceneTest, BadArgumentsChangeNothing) {
  // clang-format off
  const char* refused[] = {
      "at 0ms ball x=40 y=30 colour=purple",       "at 0ms ball x=40 y=30 colour=1,2",
      "at 0ms ball x=40 y=30 colour=pink",  // no such name
      "at 0ms ball x=40 y=30 colour=1,2,256",      "at 0ms ball x=40 y=30 colour=1,2,3,",
      "at 0ms ball x=4a y=30 colour=orange",         "at 0ms ball x=40 y=30 colour=orange radius=-1",
      "at 0ms ball x=40 y=30 colour=orange id=-2",   "at 0ms ball x=99999 y=30 colour=orange",
      "at 0ms scene",                              "at 0ms scene clear=all",
      "at 0ms scene background=orange clear=some",
  };
  // clang-format on
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(host::scenario::Parse(line).ok());
    Camera camera;
    EXPECT_FALSE(host::robot::ApplySceneEvent(camera, RawEvent(line)));
    for (int x : {0, 40}) EXPECT_EQ(Describe(camera.PixelAt(x, 30)), "16,128,128");
  }
}

TEST(CameraSceneTest, TheParserKnowsTheSceneVerbs) {
  EXPECT_TRUE(host::scenario::Parse("at 0ms ball x=1 y=2 colour=orange id=1 radius=3").ok());
  EXPECT_TRUE(host::scenario::Parse("at 0ms scene background=grey clear=balls").ok());
  EXPECT_EQ(host::scenario::Parse("at 0ms ball x=1 colour=orange").error,
            "line 1: verb 'ball' needs key 'y'");
  EXPECT_EQ(host::scenario::Parse("at 0ms scene colour=orange").error,
            "line 1: verb 'scene' takes no key 'colour'");
}

class RobotCameraTest : public ::testing::Test {
 protected:
  // Plays one sensor frame (four ticks) and renders the camera frame taken with it.
  std::vector<uint8_t> Frame() {
    for (int t = 0; t < 4; ++t) sim.Tick();
    std::vector<uint8_t> frame(Camera::FrameBytes());
    frameNumber = sim.RenderCameraFrame(frame.data());
    return frame;
  }
  static uint8_t Plane(const std::vector<uint8_t>& frame, int x, int y) {
    OFbkImageInfo plane;
    std::memcpy(&plane, frame.data() + kFbkLayerInfoOffset + kFbkDetectionLayer * sizeof plane,
                sizeof plane);
    return frame[plane.dataOffset + static_cast<uint32_t>(y * plane.width + x)];
  }
  int32_t SetTables(int32_t id) {
    return sim.Control(velor::kSetCdtVector, reinterpret_cast<uint8_t*>(&id), 4, nullptr, 0);
  }
  // A colour table vector whose first record gives channel 1 band 1 180..200, band 2 70..90.
  std::vector<uint8_t> TableVector() {
    std::vector<uint8_t> v(vec::CdtVectorSize(), 0);
    vec::Header(v.data())->type = vec::kTypeCdt;
    vec::Header(v.data())->numItemsInUse = 1;
    OCdtRecord record{};
    record.channelMask = 1u << 1;
    for (uint32_t& row : record.rows) row = 0xC8B45A46u;
    std::memcpy(v.data() + vec::kHeaderSize, &record, sizeof record);
    return v;
  }

  std::ostringstream trace;
  host::robot::SimulatedRobot sim{*host::robot::ModelByDesign("QBX-110"), &trace};
  int64_t frameNumber = -1;
};

TEST_F(RobotCameraTest, TablesComeFromTheRegionTheControlNames) {
  std::vector<uint8_t> tables = TableVector();
  EXPECT_EQ(SetTables(77), 4);  // no way to read regions yet
  sim.SetRegionReader([&](int32_t id, size_t* size) -> const uint8_t* {
    *size = id == 77 ? tables.size() : 64;
    return id == 77 || id == 78 ? tables.data() : nullptr;
  });
  ASSERT_TRUE(sim.Apply(Event("at 0ms ball x=40 y=30 colour=orange")));
  EXPECT_EQ(Plane(Frame(), 40, 30), 0);
  EXPECT_EQ(SetTables(79), 4);  // not attached
  EXPECT_EQ(SetTables(78), 4);  // smaller than a colour table vector
  vec::Header(tables.data())->type = vec::kTypeSensorFrame;
  EXPECT_EQ(SetTables(77), 4);  // another kind of vector
  vec::Header(tables.data())->type = vec::kTypeCdt;
  int16_t shortId = 77;
  EXPECT_EQ(sim.Control(velor::kSetCdtVector, reinterpret_cast<uint8_t*>(&shortId), 2, nullptr, 0),
            4);
  EXPECT_EQ(Plane(Frame(), 40, 30), 0);
  EXPECT_EQ(SetTables(77), 0);
  const std::vector<uint8_t> frame = Frame();
  EXPECT_EQ(frameNumber, 11);  // the last tick of the third sensor frame
  EXPECT_EQ(Plane(frame, 40, 30), 1u << 1);
  EXPECT_EQ(Plane(frame, 46, 30), 0);
}

// The head's measured pan and tilt move the scene: a push holds the joint away from its command,
// so the measured angle is the push itself.
TEST_F(RobotCameraTest, TheHeadJointsMoveTheView) {
  std::vector<uint8_t> tables = TableVector();
  sim.SetRegionReader([&](int32_t, size_t* size) {
    *size = tables.size();
    return tables.data();
  });
  ASSERT_EQ(SetTables(1), 0);
  ASSERT_TRUE(sim.Apply(Event("at 0ms ball x=40 y=30 colour=orange radius=0")));
  struct Case {
    const char* j2;
    const char* j1;
    int x, y;
    // clang-format off
  } cases[] = {
      {"0", "0", 40, 30},
      {"165013", "0", 56, 30},   // 16 columns of 10313.3 microradians: the head pans left
      {"-5156", "0", 40, 30},    // half a column rounds to none
      {"-5157", "0", 39, 30},
      {"0", "-30253", 40, 28},   // two rows of 15126.2 down: the ball moves up
      {"-20627", "15126", 38, 31},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.j2) + " " + c.j1);
    ASSERT_TRUE(
        sim.Apply(Event(std::string("at 0ms push joint=PRM:/r1/c1/c2-Joint2:j2 offset=") + c.j2)));
    ASSERT_TRUE(
        sim.Apply(Event(std::string("at 0ms push joint=PRM:/r1/c1-Joint2:j1 offset=") + c.j1)));
    const std::vector<uint8_t> frame = Frame();
    EXPECT_EQ(Plane(frame, c.x, c.y), 2);
    int marked = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 88; ++x) marked += Plane(frame, x, y) != 0;
    EXPECT_EQ(marked, 1);
  }
}

TEST_F(RobotCameraTest, SceneEventsAreTraced) {
  sim.Tick();
  ASSERT_TRUE(sim.Apply(Event("at 8ms ball x=40 y=30 colour=orange id=2")));
  ASSERT_FALSE(sim.Apply(RawEvent("at 8ms ball x=40 y=30 colour=mauve")));
  ASSERT_TRUE(sim.Apply(Event("at 8ms scene clear=balls")));
  EXPECT_EQ(trace.str(),
            "tick,kind,subject,a,b,c,d,e,f\n"
            "1,event,ball,ball x=40 y=30 colour=orange id=2\n"
            "1,event,scene,scene clear=balls\n");
  EXPECT_TRUE(host::robot::SimulatedRobot::Owns("ball"));
  EXPECT_TRUE(host::robot::SimulatedRobot::Owns("scene"));
}

}  // namespace
