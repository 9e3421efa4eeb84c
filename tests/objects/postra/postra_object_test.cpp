// POSTRA as one object on the fake kernel: the test plays Kinex, the virtual robot and the service
// manager message by message and reads what POSTRA sends.
#include "objects/postra/postra.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/postra/key_frame_motion.h"
#include "tests/objects/postra/postra_rig.h"

namespace {

using motion_engine::Abort;
using motion_engine::Busy;

using namespace postratest;

class PostraObjectTest : public testing::Test, public PostraRig {};

TEST_F(PostraObjectTest, RegistersItsSixMotionsInOneBatch) {
  // clang-format off
  EXPECT_EQ(platform.services,
            (std::vector<std::string>{"POSTRA.Effector.OCommandVectorData.S",
                                      "POSTRA.Results.KinexMessage.S",
                                      "POSTRA.Register.KinexMessage.S", "POSTRA.Cntrl.KinexMessage.O",
                                      "POSTRA.Sensor.OSensorFrameVectorData.O"}));
  // clang-format on
  Connect(engine->Register, &POSTRA::ControlRegister, kRegisterMotion);
  EXPECT_EQ(engine->DoStart(Event()), oSUCCESS);
  EXPECT_TRUE(NotificationsTo(kRegisterMotion).empty());  // not ready yet
  Ready(engine->Register, &POSTRA::ReadyRegister, kRegisterMotion);
  const auto sent = NotificationsTo(kRegisterMotion);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].data.size(), 6u);
  struct Row {
    const char* name;
    const char* from;
    const char* to;
    int32_t toParam0;
    int32_t type;
  };
  const Row rows[] = {
      {"NToSleep", "oNeutral", "oSleeping", 0, RegisterMotionEntry},
      {"NToSit", "oNeutral", "oSitting", 558505, RegisterMotionEntry},
      {"NToPStation", "oNeutral", "oPStation", 261799, RegisterMotionEntry},
      {"PSToStation", "oPStation", "oStation", 261799, RegisterMotionEntry},
      {"ReactiveGU", "oFallDown", "oStanding", 0, RegisterMotionEntry},
      {"NToFD", "oNeutral", "oFallDown", INT32_MIN, RegisterMotionLast},
  };
  for (size_t r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    const auto& m = *reinterpret_cast<const KinexMessage*>(sent[0].data[r]);
    EXPECT_EQ(m.type, rows[r].type);
    EXPECT_STREQ(m.name, rows[r].name);
    EXPECT_STREQ(m.fromPosture, rows[r].from);
    EXPECT_STREQ(m.toPosture, rows[r].to);
    EXPECT_EQ(m.toParam[0], rows[r].toParam0);
    EXPECT_EQ(m.toParam[1], r == 5 ? INT32_MIN : 0);
    EXPECT_EQ(m.fromParam[0], INT32_MIN);
    EXPECT_EQ(m.engineEntry, kPostraCntrl);
    EXPECT_EQ(m.bodyMask, 0x111);
    EXPECT_EQ(m.commandID, -1);
  }
  // Registration happens once: a later ready of Register sends nothing more.
  ClearSent();
  Ready(engine->Register, &POSTRA::ReadyRegister, kRegisterMotion, sent[0].handles);
  EXPECT_TRUE(NotificationsTo(kRegisterMotion).empty());
  EXPECT_EQ(engine->registered, 0);
  EXPECT_EQ(engine->started, 0);
}

// The constructor's state lies in the object's own fields: pendingResult -1, the other scalars,
// rings, sums and poses 0, getUpKeyFrame at the first key frame of group 4, the tables filled.
TEST_F(PostraObjectTest, ConstructionFillsTheObjectsOwnFields) {
  POSTRA p;
  EXPECT_EQ(p.pendingResult, -1);
  const int32_t scalars[] = {p.phase,      p.elapsed,   p.motionIndex, p.attitudeClass,
                             p.accelIndex, p.getUpStep, p.getUpClass,  p.model};
  for (int32_t v : scalars) EXPECT_EQ(v, 0);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(p.accelSum[axis], 0);
    for (int32_t v : p.accelRing[axis]) EXPECT_EQ(v, 0);
  }
  for (int j = 0; j < postra::kNumJoints; ++j) {
    EXPECT_EQ(p.currentPose.angle[j], 0);
    EXPECT_EQ(p.measuredPose.angle[j], 0);
  }
  EXPECT_EQ(p.getUpKeyFrame, &p.getUpGroups[4][0]);
  EXPECT_EQ(p.gainP[8], 35);
  EXPECT_EQ(p.gainD[4], 24);
  EXPECT_EQ(p.poseTable[1].angle[12], -1570796);
  EXPECT_EQ(p.getUpGroups[2][2].duration, 1200u);
  for (JointCommandBuffer& b : p.buffer) b.Free();
}

// Two flags belong to the program, not to the object.
template <typename T>
concept HoldsFirstSensorFrame = requires(T& t) {
  t.firstSensorFrame;
};
template <typename T>
concept HoldsUprightSequence = requires(T& t) {
  t.uprightSequence;
};
static_assert(!HoldsFirstSensorFrame<POSTRA> && !HoldsUprightSequence<POSTRA>);

// The zero-gain hold of the measured pose comes once after load: a POSTRA made again in the same
// program finds the flag cleared.
TEST_F(PostraObjectTest, TheMeasuredPoseIsHeldOncePerLoad) {
  Boot();
  ReadyEffector();
  EXPECT_TRUE(postra::firstSensorFrame);
  SendSensorFrame(1000, 0, 0, -9800000);
  EXPECT_FALSE(postra::firstSensorFrame);
  EXPECT_EQ(NotificationsTo(kEffectorObserver).size(), 1u);

  Reset();
  Boot();
  ReadyEffector();
  SendSensorFrame(1004, 0, 0, -9800000);
  EXPECT_TRUE(NotificationsTo(kEffectorObserver).empty());
}

// uprightSequence is true while the running get-up group is the one chosen for the upright
// class, and is the program's: the object's motion sets it, and a new attitude clears it.
TEST_F(PostraObjectTest, UprightSequenceFollowsTheGetUpGroupChosen) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);  // upright: class 0
  ReadyEffector();
  EXPECT_FALSE(postra::uprightSequence);
  StartMotion("ReactiveGU");
  EXPECT_TRUE(postra::uprightSequence);
  EXPECT_EQ(engine->getUpClass, 0);
  const auto sent = NotificationsTo(kEffectorObserver);
  ASSERT_FALSE(sent.empty());
  ClearSent();
  SendSensorFrame(1004, 0, 100000000, 0);  // on its side: class 3
  EXPECT_EQ(engine->attitudeClass, 3);
  ReadyEffector(sent[0].handles);
  EXPECT_FALSE(postra::uprightSequence);
  EXPECT_EQ(engine->getUpClass, 3);
  EXPECT_EQ(engine->getUpKeyFrame, &engine->getUpGroups[2][0]);
}

TEST_F(PostraObjectTest, FirstSensorFrameHoldsTheMeasuredPoseWithoutForce) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);  // Effector not ready yet: the hold waits
  EXPECT_TRUE(NotificationsTo(kEffectorObserver).empty());
  ReadyEffector();
  SendSensorFrame(1004, 0, 0, -9800000);
  // One notification per buffer: the second waits for the robot's next ready.
  const auto sent = NotificationsTo(kEffectorObserver);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].data.size(), 1u);
  ClearSent();
  ReadyEffector();
  ASSERT_EQ(NotificationsTo(kEffectorObserver).size(), 1u);
  const uint8_t* base = sent[0].data[0];
  EXPECT_EQ(vec::ItemInfo(base, 0)->numFrames, 1);
  int32_t v;
  std::memcpy(&v, base + vec::ItemInfo(base, 6)->dataOffset, sizeof v);
  EXPECT_EQ(v, 1600);                              // joint 6 is item 16 on a QBX-110
  EXPECT_EQ(platform.GainRequests().size(), 36u);  // only the resets at opening
  int32_t word0;
  std::memcpy(&word0, engine->echo.customBlock, sizeof word0);
  EXPECT_EQ(word0, 1004 + 3 + 1 + 1);
  ClearSent();
  SendSensorFrame(1008, 0, 0, -9800000);  // only once
  EXPECT_TRUE(NotificationsTo(kEffectorObserver).empty());
}

TEST_F(PostraObjectTest, NToSitRunsToItsResultWithTheLastFrameNumber) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);
  ReadyEffector();
  platform.controls.clear();
  StartMotion("NToSit");
  EXPECT_EQ(engine->busy, Busy::kRunning);
  const Played played = PlayEffector();
  ASSERT_EQ(played.frames.size(), 902u);
  const postra::KeyFrameTables t;
  EXPECT_EQ(played.frames[0][0], postra::Interpolate(0, 436332, 8.0 / 3600));
  EXPECT_EQ(played.frames.back(),
            std::vector<int32_t>(t.poseTable[1].angle, t.poseTable[1].angle + 18));
  // The motion's first frame sends every joint's gains (zero), whatever the mirror held.
  const auto gains = platform.GainRequests();
  ASSERT_GE(gains.size(), 18u);
  EXPECT_EQ(gains[0], (std::vector<int>{1001, 0, 0, 0, 14, 2, 15}));
  const auto results = lastResults;
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_STREQ(results[0].name, "NToSit");
  EXPECT_EQ(results[0].engineEntry, kPostraCntrl);
  EXPECT_EQ(results[0].toParam[0], 558505);
  EXPECT_EQ(results[0].fromParam[0], INT32_MIN);
  EXPECT_EQ(results[0].commandID, -1);
  int32_t word0;
  std::memcpy(&word0, results[0].customBlock, sizeof word0);
  EXPECT_EQ(word0, 1003 + 1 + 1);
  EXPECT_EQ(engine->busy, Busy::kIdle);
}

TEST_F(PostraObjectTest, RefusedStartChangesNothingOfTheRunningMotion) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);
  ReadyEffector();
  StartMotion("NToSit");
  // A few frames in, the measured pose changes and a second command arrives.
  const auto first = NotificationsTo(kEffectorObserver);
  ASSERT_EQ(first.size(), 1u);
  ClearSent();
  ReadyEffector(first[0].handles);
  const int32_t elapsed = engine->elapsed;
  ASSERT_EQ(elapsed, 32);
  SendSensorFrame(1004, 0, 0, -9800000, 7);
  StartMotion("NToFD");
  EXPECT_NE(kernel.console.find("Receive Move Command, but Never send Complete/Incomplete."),
            std::string::npos);
  EXPECT_STREQ(engine->echo.name, "NToSit");
  EXPECT_EQ(engine->echo.toParam[0], 558505);
  EXPECT_EQ(engine->elapsed, elapsed);
  EXPECT_EQ(engine->currentPose.angle[6], 1600);
  EXPECT_EQ(engine->currentPose.duration, 1000u);
}

TEST_F(PostraObjectTest, EmergencyStopEndsIncompleteAtOnce) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);
  ReadyEffector();
  StartMotion("NToSit");
  ClearSent();
  StartMotion("NToSit", StartMotionStop);  // a posture motion is never cut short
  EXPECT_EQ(engine->busy, Busy::kRunning);
  StartMotion("NToSit", StartMotionEStop);
  const auto results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
  EXPECT_EQ(engine->busy, Busy::kIdle);
  ClearSent();
  ReadyEffector();
  EXPECT_TRUE(NotificationsTo(kEffectorObserver).empty());
}

// The checks every engine makes of a command are in tests/objects/engine; the name lookup
// is POSTRA's own: a name matches only up to and with its terminating NUL.
TEST_F(PostraObjectTest, NameWithALongerTailIsUnknown) {
  Boot();
  kernel.console.clear();
  StartMotion("NToSitX");
  EXPECT_EQ(kernel.console,
            "[oid:00000064,prio:1]  ---- Error! POSTRA::ReceiveCntrl()\n"
            "[oid:00000064,prio:1]   Motion Name is Unknown.\n");
  const auto results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
  EXPECT_EQ(engine->busy, Busy::kIdle);
  EXPECT_EQ(engine->abort, Abort::kNone);
}

TEST_F(PostraObjectTest, UnreadableDesignIsLoggedAndReturned) {
  platform.designStatus = 6;
  kernel.console.clear();
  POSTRA other;
  EXPECT_EQ(other.DoInit(Event()), 6);
  EXPECT_NE(kernel.console.find("RobotDesign::DoStart() : VELOR::GetRobotDesign() FAILED 6"),
            std::string::npos);
  EXPECT_EQ(other.model, 0);
  for (JointCommandBuffer& b : other.buffer) b.Free();
}

}  // namespace
