// SWAYKA as one object on the fake kernel: the test plays Kinex, the virtual robot and the service
// manager message by message and reads what SWAYKA sends.
#include "objects/swayka/swayka.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/objects/engine/engine_rig.h"

namespace {

using namespace enginetest;

// Words 1, 2 and 3 hold the period, the second tail joint's amplitude and the first joint's; the
// type word and the name at byte 24 address the block. Copying 7 bytes keeps the name's closing
// zero. Callers pass .data() of the temporary, which lives until the StartMotion call returns.
std::vector<uint8_t> TailBlock(int32_t period, int32_t word2, int32_t word3) {
  std::vector<uint8_t> b(kCustomBlockSize, 0);
  const int32_t words[6] = {0, period, word2, word3, 0, CustomBlockType};
  std::memcpy(b.data(), words, sizeof words);
  std::memcpy(b.data() + 24, "SWAYKA", 7);
  return b;
}

class SwaykaObjectTest : public testing::Test, public EngineRig<SWAYKA> {
 protected:
  // registrationCount is static and outlives an engine, so without the reset a later test in the
  // same process would find its batches already counted as sent.
  SwaykaObjectTest() { SWAYKA::registrationCount = 0; }
  // The tail at (a0, a1) in the sensor frame `frame`.
  void Tail(int32_t frame, int32_t a0, int32_t a1) { SendSensorFrame(frame, {{24, a0}, {25, a1}}); }
};

TEST_F(SwaykaObjectTest, RegistersSixteenMotionsInTwoBatches) {
  // clang-format off
  EXPECT_EQ(platform.services,
            (std::vector<std::string>{"SWAYKA.Effector.OCommandVectorData.S",
                                      "SWAYKA.Results.KinexMessage.S",
                                      "SWAYKA.Register.KinexMessage.S", "SWAYKA.Cntrl.KinexMessage.O",
                                      "SWAYKA.Sensor.OSensorFrameVectorData.O"}));
  // clang-format on
  EXPECT_EQ(platform.opened,
            (std::vector<std::string>{"PRM:/r6/c1-Joint2:j1", "PRM:/r6/c1-Joint2:j1",
                                      "PRM:/r6/c2-Joint2:j2", "PRM:/r6/c2-Joint2:j2"}));
  Connect(engine->Register, &SWAYKA::ControlRegister, kRegisterMotion);
  EXPECT_EQ(engine->DoStart(Event()), oSUCCESS);
  // One ready notice releases one batch of eight. Clearing the sent messages in between keeps the
  // two batches apart.
  ReadyRegister();
  const auto first = Records(kRegisterMotion);
  ClearSent();
  ReadyRegister();
  const auto second = Records(kRegisterMotion);
  ClearSent();
  ReadyRegister();  // registered and started are 0 now
  EXPECT_TRUE(Records(kRegisterMotion).empty());
  EXPECT_EQ(SWAYKA::registrationCount, 2);
  engine->RegisterMotions();  // a third call sends nothing
  EXPECT_TRUE(Records(kRegisterMotion).empty());
  // The direct call raises the count even with no batch left, whereas the ready notice before it
  // left the count at 2.
  EXPECT_EQ(SWAYKA::registrationCount, 3);

  // clang-format off
  const char* rows[16][3] = {
      {"NToHome", "oNeutral", "oHome"},         {"NToStay", "oNeutral", "oStay"},
      {"HomeToStay", "oHome", "oStay"},         {"StayToHome", "oStay", "oHome"},
      {"oMoving", "oStay", "oStay"},            {"StayToSwing", "oStay", "oSwinging"},
      {"SwingToStay", "oSwinging", "oStay"},    {"oSwinging", "oSwinging", "oSwinging"},
      {"StayToStand", "oStay", "oStanding"},    {"StayToSit", "oStay", "oSitting"},
      {"StayToSleep", "oStay", "oSleeping"},    {"StayToStation", "oStay", "oStation"},
      {"StandToStay", "oStanding", "oStay"},    {"SitToStay", "oSitting", "oStay"},
      {"SleepToStay", "oSleeping", "oStay"},    {"StationToStay", "oStation", "oStay"}};
  // clang-format on
  ASSERT_EQ(first.size(), 8u);
  // The loop below indexes both batches without a check, so a short one has to end the test here.
  ASSERT_EQ(second.size(), 8u);
  for (int r = 0; r < 16; ++r) {
    const KinexMessage& m = r < 8 ? first[r] : second[r - 8];
    EXPECT_STREQ(m.name, rows[r][0]);
    EXPECT_STREQ(m.fromPosture, rows[r][1]);
    EXPECT_STREQ(m.toPosture, rows[r][2]);
    // Row 15 closes the second batch and carries the last type; row 7, the end of the first batch,
    // is still a plain entry.
    EXPECT_EQ(m.type, r == 15 ? RegisterMotionLast : RegisterMotionEntry) << rows[r][0];
    EXPECT_EQ(m.bodyMask, 0x001);
    EXPECT_EQ(m.engineEntry, (OServiceEntry{100, 11}));
    EXPECT_EQ(m.fromParam[0], kUnspecifiedParam);
    EXPECT_EQ(m.toParam[2], kUnspecifiedParam);
  }
}

TEST_F(SwaykaObjectTest, SwingPlaysOneSinePeriodAndReportsWithoutAnEngineEntry) {
  Boot();
  Tail(100, 0, 0);
  StartMotion("oSwinging", StartMotionStart, TailBlock(1000, 400000, 200000).data());
  std::vector<std::vector<int32_t>> frames;
  // A sensor vector covers 4 frames of 8 ms, so a pass moves the measured time on by 32 ms. The
  // 1000 ms are over soon after frame 225, and the bound of 400 ends the loop if no result comes.
  for (int32_t frame = 100; results.empty() && frame < 400; frame += 4) {
    const Played p = PlayEffector(2);
    frames.insert(frames.end(), p.frames.begin(), p.frames.end());
    Tail(frame + 4, 0, 0);
  }
  // Frames still queued when the result arrives belong to the end of the swing, so they are added
  // before the last frame is read.
  const Played rest = PlayEffector();
  frames.insert(frames.end(), rest.frames.begin(), rest.frames.end());
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  // The record's head as it leaves: engineEntry (-1, -1), although the command named SWAYKA's
  // Cntrl entry (Kinex knows its engine by the sending object), ReturnStatusComplete, commandID -1
  // and the tail's mask.
  int32_t head[5];
  std::memcpy(head, static_cast<const void*>(results.data()), sizeof head);
  EXPECT_EQ(std::vector<int32_t>(head, head + 5),
            (std::vector<int32_t>{-1, -1, 0x02030001, -1, 0x001}));
  EXPECT_STREQ(results[0].name, "oSwinging");
  EXPECT_EQ(BlockWord(results[0], 1), 1000);
  EXPECT_EQ(BlockWord(results[0], 2), 400000);
  // The first frames play t = 0; the last one t' = 1000.
  EXPECT_EQ(frames.front(), (std::vector<int32_t>{0, 0}));
  // 6.283184 falls just short of two pi, so the sine is about -0.0000013 and the products, about
  // -0.26 and -0.52, both truncate to 0.
  const double end = std::sin(1000 * 6.283184 / 1000);
  EXPECT_EQ(frames.back(), (std::vector<int32_t>{static_cast<int32_t>(200000 * end),
                                                 static_cast<int32_t>(400000 * end)}));
  // Gains of the two tail joints are set once.
  std::vector<std::vector<int>> gains;
  for (const auto& g : platform.GainRequests()) gains.push_back({g[1], g[2], g[3]});
  // Opening the joints has already sent gain requests, so the check takes the last two, which went
  // out with the swing.
  const std::vector<std::vector<int>> afterOpen(gains.end() - 2, gains.end());
  EXPECT_EQ(afterOpen, (std::vector<std::vector<int>>{{7, 0, 17}, {10, 0, 24}}));
}

TEST_F(SwaykaObjectTest, StopEndsATimedMoveAtItsTarget) {
  Boot();
  Tail(100, 30000, -60000);
  StartMotion("oMoving", StartMotionStart, TailBlock(400, 100000, -50000).data());
  PlayEffector(1);
  // The stop comes long before the 400 ms are over, and the next frame is the goal itself: word 3
  // for the first joint, word 2 for the second.
  StartMotion("oMoving", StartMotionStop);
  const Played p = PlayEffector();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_EQ(p.frames.back(), (std::vector<int32_t>{-50000, 100000}));
}

TEST_F(SwaykaObjectTest, SwingTransitionsCompleteWithAnEmptyVector) {
  Boot();
  StartMotion("StayToSwing");
  const Played p = PlayEffector();
  EXPECT_TRUE(p.frames.empty());
  // The transition moves nothing, yet a vector with a count of 0 still goes out and the motion
  // completes.
  EXPECT_EQ(p.counts.front(), 0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
}

TEST_F(SwaykaObjectTest, TailAnglesComeFromTheTailItems) {
  Boot();
  // Items 4 and 5 carry different values, so that reading the wrong items would show.
  SendSensorFrame(200, {{4, 111}, {5, 222}, {24, 333}, {25, 444}});
  EXPECT_EQ(engine->tail.measuredAngle[0], 333);
  EXPECT_EQ(engine->tail.measuredAngle[1], 444);
  EXPECT_EQ(engine->tail.measuredFrame, 200);
  EXPECT_EQ(engine->lastFrame, 203);
}

TEST_F(SwaykaObjectTest, SwingParametersComeFromTheCommandsBlock) {
  Boot();
  const std::vector<uint8_t> b = TailBlock(10, 2000000, 100000);
  uint8_t block[kCustomBlockSize];
  std::memcpy(block, b.data(), sizeof block);
  engine->SetSwingParameters(block);
  // A nonzero period under 32 ms is raised to 32. The 2000000 is cut to a sixth of a turn in
  // microradians, 6283184 / 6 = 1047197.33, while 100000 is within the first joint's limit.
  EXPECT_EQ(engine->tail.period, 32);
  EXPECT_EQ(engine->tail.timed, 1);
  EXPECT_EQ(engine->tail.amplitude1, 1047197.3333333333);
  EXPECT_EQ(engine->tail.amplitude0, 100000.0);
  int32_t echoed[4];
  std::memcpy(echoed, engine->echo.customBlock, sizeof echoed);
  // The echo keeps the word as sent, 10 and not 32, because a later block for another engine falls
  // back on it.
  EXPECT_EQ(echoed[1], 10);
  uint8_t foreign[kCustomBlockSize] = {};
  engine->SetSwingParameters(foreign);  // not addressed to SWAYKA: the echoed period, raised
  EXPECT_EQ(engine->tail.period, 32);
  EXPECT_EQ(engine->tail.amplitude0, 100000.0);
}

// The model is fixed when the rig is built, so this test makes its own rig and resets the shared
// count itself. On this model no services are registered and no joints opened, and start and stop
// return 0 without sending.
TEST(SwaykaOnQbx120Test, StaysInert) {
  SWAYKA::registrationCount = 0;
  EngineRig<SWAYKA> rig("QBX-120");
  EXPECT_EQ(rig.engine->model, 2);
  EXPECT_TRUE(rig.platform.services.empty());
  EXPECT_TRUE(rig.platform.opened.empty());
  rig.kernel.sent.clear();
  EXPECT_EQ(rig.engine->DoStart(Event()), 0);
  EXPECT_EQ(rig.engine->DoStop(Event()), 0);
  EXPECT_TRUE(rig.kernel.sent.empty());
  EXPECT_EQ(rig.engine->started, 0);
}

}  // namespace
