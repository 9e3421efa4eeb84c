// GAITRA as one object on the fake kernel: the test plays Kinex, the virtual robot and the service
// manager message by message and reads what GAITRA sends.
#include "objects/gaitra/gaitra.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "objects/gaitra/gait/gait_engine.h"
#include "tests/objects/engine/engine_rig.h"
#include "tests/objects/gaitra/walk_setup.h"

namespace {

using motion_engine::Abort;
using motion_engine::Busy;

using namespace enginetest;
using gaitratest::PrepareWalk;

std::vector<int32_t> GaitFrame(const GaitEngine& e) {
  std::vector<int32_t> f;
  for (int leg = 0; leg < 4; ++leg) {
    for (int j = 0; j < 3; ++j)
      f.push_back(static_cast<int32_t>(e.GetJointAngle(leg, j) * 1000000.0));
  }
  return f;
}

class GaitraObjectTest : public testing::Test, public EngineRig<GAITRA2_S> {
 protected:
  // A walk block addressed to GAITRA.
  static std::vector<uint8_t> Block(int32_t walkWord, int32_t steps, float kick = 0.0f,
                                    const char* name = "GAITRA2_S") {
    std::vector<uint8_t> b(kCustomBlockSize, 0);
    std::memcpy(b.data(), &walkWord, 4);
    std::memcpy(b.data() + 4, &steps, 4);
    std::memcpy(b.data() + 8, &kick, 4);
    std::memcpy(b.data() + 12, &CustomBlockType, 4);
    std::memcpy(b.data() + 16, name, std::strlen(name) + 1);
    return b;
  }
  // Plays the stand-up so that GAITRA stands, as after Kinex's first command.
  void StandUp() {
    StartMotion("NToStand");
    PlayEffector();
    ASSERT_EQ(results.size(), 1u);
    results.clear();
    ReadyResults();  // Kinex took the result
  }
  std::string Console() const { return kernel.console; }
  static std::string Log(const std::string& line) {
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "[oid:%08x,prio:1] ", 100);
    return prefix + line + "\n";
  }
};

TEST_F(GaitraObjectTest, InitOpensTheLegJointsAndOffersItsServices) {
  // clang-format off
  EXPECT_EQ(platform.services,
            (std::vector<std::string>{
                "GAITRA.Effector.OCommandVectorData.S", "GAITRA.Results.KinexMessage.S",
                "GAITRA.Register.KinexMessage.S", "GAITRA.Cntrl.KinexMessage.O",
                "GAITRA.Sensor.OSensorFrameVectorData.O",
                "GAITRA.CustomParam.LocomoParamStruct.O"}));
  // clang-format on
  const std::vector<std::string> legs = {
      "PRM:/r4/c1-Joint2:j1", "PRM:/r4/c1/c2-Joint2:j2", "PRM:/r4/c1/c2/c3-Joint2:j3",
      "PRM:/r2/c1-Joint2:j1", "PRM:/r2/c1/c2-Joint2:j2", "PRM:/r2/c1/c2/c3-Joint2:j3",
      "PRM:/r5/c1-Joint2:j1", "PRM:/r5/c1/c2-Joint2:j2", "PRM:/r5/c1/c2/c3-Joint2:j3",
      "PRM:/r3/c1-Joint2:j1", "PRM:/r3/c1/c2-Joint2:j2", "PRM:/r3/c1/c2/c3-Joint2:j3"};
  std::vector<std::string> expected;
  for (const std::string& l : legs) {
    expected.push_back(l);  // each joint is opened in both buffers
    expected.push_back(l);
  }
  EXPECT_EQ(platform.opened, expected);
  EXPECT_EQ(engine->model, 1);
  EXPECT_EQ(engine->sensorItem[15], 19);
}

TEST_F(GaitraObjectTest, PawSwitchItemsFollowTheModel) {
  const struct {
    const char* design;
    int32_t model;
    int32_t paws[4];
  } cases[] = {{"QBX-110", 1, {19, 11, 23, 15}},
               {"QBX-120", 2, {18, 10, 22, 14}},
               {"QBX-999", 0, {19, 11, 23, 15}}};
  for (const auto& c : cases) {
    EngineRig<GAITRA2_S> rig(c.design);
    EXPECT_EQ(rig.engine->model, c.model) << c.design;
    for (int l = 0; l < 4; ++l) EXPECT_EQ(rig.engine->sensorItem[15 + l], c.paws[l]) << c.design;
  }
}

TEST_F(GaitraObjectTest, RegistersItsTenMotionsInOneBatch) {
  Connect(engine->Register, &GAITRA2_S::ControlRegister, kRegisterMotion);
  EXPECT_EQ(engine->DoStart(Event()), oSUCCESS);
  EXPECT_TRUE(NotificationsTo(kRegisterMotion).empty());  // Kinex not ready yet
  ReadyRegister();
  ASSERT_EQ(NotificationsTo(kRegisterMotion).size(), 1u);
  const auto rows = Records(kRegisterMotion);
  const struct {
    const char* name;
    const char* from;
    const char* to;
    int32_t fromParam;
    int32_t type;
  } expected[] = {
      {"StandToWalk", "oStanding", "oWalking", 0, RegisterMotionEntry},
      {"WalkToStand", "oWalking", "oStanding", 0, RegisterMotionEntry},
      {"oWalking", "oWalking", "oWalking", 0, RegisterMotionEntry},
      {"oKicking", "oWalking", "oWalking", 0, RegisterMotionEntry},
      {"StandToWS", "oStanding", "oWSuspend", 0, RegisterMotionEntry},
      {"WSToStand", "oWSuspend", "oStanding", 0, RegisterMotionEntry},
      {"oSWalking", "oWSuspend", "oWSuspend", 0, RegisterMotionEntry},
      {"WalkToWS", "oWalking", "oWSuspend", 0, RegisterMotionEntry},
      {"WSToWalk", "oWSuspend", "oWalking", 0, RegisterMotionEntry},
      {"NToStand", "oNeutral", "oStanding", kUnspecifiedParam, RegisterMotionLast},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_STREQ(rows[r].name, expected[r].name);
    EXPECT_STREQ(rows[r].fromPosture, expected[r].from) << expected[r].name;
    EXPECT_STREQ(rows[r].toPosture, expected[r].to) << expected[r].name;
    EXPECT_EQ(rows[r].type, expected[r].type) << expected[r].name;
    EXPECT_EQ(rows[r].bodyMask, 0x010);
    EXPECT_EQ(rows[r].engineEntry, (OServiceEntry{100, 11}));
    EXPECT_EQ(rows[r].commandID, -1);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(rows[r].fromParam[k], expected[r].fromParam) << expected[r].name;
      EXPECT_EQ(rows[r].toParam[k], 0) << expected[r].name;
    }
  }
  // Registered once: a later ready sends nothing.
  ClearSent();
  ReadyRegister();
  EXPECT_TRUE(NotificationsTo(kRegisterMotion).empty());
  EXPECT_EQ(engine->registered, 0);
  EXPECT_EQ(engine->started, 0);
}

TEST_F(GaitraObjectTest, StandUpRampsGainsAndReportsTheFrameOfItsLastVector) {
  Boot();
  SendSensorFrame(1000, {});
  platform.controls.clear();
  StartMotion("NToStand");
  const Played played = PlayEffector();
  EXPECT_EQ(played.frames.size(), 626u);
  EXPECT_EQ(played.frames.front(), (std::vector<int32_t>{-174532, 0, 523598, -174532, 0, 523598,
                                                         -174532, 0, 523598, -174532, 0, 523598}));
  // Each joint's gains change twice after the first frame: one request per change and joint.
  std::vector<std::vector<int>> gains;
  for (const auto& g : platform.GainRequests()) gains.push_back({g[1], g[2], g[3]});
  ASSERT_EQ(gains.size(), 36u);
  EXPECT_EQ(gains[0], (std::vector<int>{0, 128, 0}));
  EXPECT_EQ(gains[12], (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(gains[24], (std::vector<int>{35, 4, 5}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_STREQ(results[0].name, "NToStand");
  EXPECT_EQ(results[0].engineEntry, (OServiceEntry{100, 11}));
  EXPECT_EQ(results[0].fromParam[0], kUnspecifiedParam);
  EXPECT_EQ(results[0].toParam[0], 0);
  // Sensor item 0 at frame 1000 with 4 frames: a vector with its frame plays at 1003 + 1 + 1.
  // The stand-up ends in one buffer; the other one went out empty after it: 1003 + 0 + 1.
  EXPECT_EQ(BlockWord(results[0], 0), 1005);
  EXPECT_EQ(played.counts, std::vector<int32_t>(626, 1));
}

TEST_F(GaitraObjectTest, AFrameMakerFillsOnlyBufferZeroOrOne) {
  Boot();
  engine->busy = Busy::kRunning;
  engine->stepTarget = 0;
  EXPECT_EQ(engine->MakeNToStandFrames(2, 1), 0);
  EXPECT_EQ(engine->MakeNToStandFrames(-1, 1), 0);
  EXPECT_EQ(engine->stepTarget, 0);
  EXPECT_EQ(engine->MakeNToStandFrames(1, 1), 1);
  EXPECT_EQ(engine->stepTarget, 8);
  EXPECT_EQ(engine->MakeNToStandFrames(0, 0), 0);
}

TEST_F(GaitraObjectTest, WalkCommandSelectsSetSpeedAndTurnAndWalksItsSteps) {
  Boot();
  StandUp();
  SendSensorFrame(500, {});
  const auto block = Block(0x0102, 12);
  StartMotion("oWalking", StartMotionStart, block.data());
  EXPECT_EQ(engine->currentSet, 8);
  EXPECT_EQ(engine->walkWord, 0x0102);
  EXPECT_EQ(engine->stepTarget, 12);
  const Played first = PlayEffector(1);
  ASSERT_EQ(first.counts, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(BlockWord(engine->echo, 0), 505);  // 503 + 1 + 1
  const Played rest = PlayEffector();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_STREQ(results[0].name, "oWalking");
  EXPECT_EQ(BlockWord(results[0], 1), 12);
  EXPECT_EQ(BlockWord(results[0], 2), 0);

  // The same walk on a gait engine driven by hand: set 8 with a forced transition (the set
  // before was 1), 60 mm/s, -10 degrees per second, one frame of 8 ms per vector.
  GaitEngine twin;
  PrepareWalk(twin);
  twin.ResetStanceEntries();
  twin.SelectApply(8, 1);
  twin.SetWalkVelocity(60.0, 0.0);
  twin.SetTurn(-0.17453288888888888, 0.0, 0.0);
  twin.ApplyWalkCommand();
  twin.StartWalking();
  std::vector<std::vector<int32_t>> expected;
  do {
    twin.ApplyWalkCommand();
    twin.StepFrame(8);
    expected.push_back(GaitFrame(twin));
  } while (twin.StanceEntries() < 12);
  std::vector<std::vector<int32_t>> frames = first.frames;
  frames.insert(frames.end(), rest.frames.begin(), rest.frames.end());
  EXPECT_EQ(frames, expected);
}

TEST_F(GaitraObjectTest, EmergencyStopEndsAWalkWithOneHoldFrameAndIncomplete) {
  Boot();
  StandUp();
  StartMotion("oWalking", StartMotionStart, Block(0x0103, 40).data());
  PlayEffector(5);  // ten frames of walking
  StartMotion("oWalking", StartMotionEStop);
  const Played played = PlayEffector();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
  EXPECT_EQ(engine->busy, Busy::kIdle);
  EXPECT_EQ(engine->abort, Abort::kNone);
  EXPECT_EQ(engine->engine->LegsInStance(), 4);
  ASSERT_FALSE(played.frames.empty());
  EXPECT_EQ(played.frames.back(), GaitFrame(*engine->engine));
}

TEST_F(GaitraObjectTest, EmergencyStopCancelsAPendingKick) {
  Boot();
  StandUp();
  StartMotion("oKicking", StartMotionStart, Block(0xf100, 0, 0.5f).data());
  EXPECT_EQ(engine->engine->Mode(), GaitMode::Kicking0);  // leg 0 lifted in the first frames
  StartMotion("oKicking", StartMotionEStop);
  PlayEffector();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
  EXPECT_NE(engine->engine->Mode(), GaitMode::KickPending0);
  EXPECT_NE(engine->engine->Mode(), GaitMode::Kicking0);
}

// The logs and results of refused and unknown commands, common to all engines, are in
// tests/objects/engine/engine_protocol_test.cpp; these are GAITRA's own ends of an abort.
TEST_F(GaitraObjectTest, AbortWithoutFrameMakerEndsAtOnceAndAStandUpPlaysToItsEnd) {
  Boot();
  // Before any motion: an unknown name has no frame maker to end it and is reported at once, with
  // both buffers sent empty.
  StartMotion("oRunning");
  const Played empty = PlayEffector();
  EXPECT_EQ(empty.counts, (std::vector<int32_t>{0, 0}));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
  results.clear();
  ReadyResults();

  StartMotion("NToStand");
  StartMotion("NToStand", 0x02019999);  // unknown type: the stand-up still plays to its end
  const Played played = PlayEffector();
  EXPECT_EQ(played.frames.size(), 626u);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
}

TEST_F(GaitraObjectTest, ShortSensorFrameIsRefused) {
  Boot();
  SendSensorFrame(700, {{19, 1}}, 20);  // the frame ends before the paw switch of leg 2
  EXPECT_EQ(engine->firstFrame, -1);
  EXPECT_EQ(engine->footSwitch[0], -1);
  EXPECT_EQ(Console(), Log(" ---- Error! GAITRA2_S::ReceiveSensor()") +
                           Log("  OSensorFrameVectorData is too short."));
  SendSensorFrame(700, {{19, 1}, {11, 0}, {23, 1}, {15, 1}});
  EXPECT_EQ(engine->firstFrame, 700);
  EXPECT_EQ(engine->lastFrame, 703);
  EXPECT_EQ((std::vector<int32_t>(engine->footSwitch, engine->footSwitch + 4)),
            (std::vector<int32_t>{1, 0, 1, 1}));
}

TEST_F(GaitraObjectTest, CustomSetIsCheckedOnArrivalAndUsedWithWalkType0xff) {
  Boot();
  ConnectObserver(engine->CustomParam, kParamControl, kParamReady);
  StandUp();
  LocomoParamStruct set;
  set.walkSpeed = 45.0f;
  set.cyclePeriod = 1800;
  // Too short: refused.
  ONotifyMessage shortNote = Notify(kParamReady, &set, 100);
  engine->ReceiveCustomParam(&shortNote);
  EXPECT_EQ(engine->externalSet.walkSpeed, 60.0f);
  const std::string refused =
      Log(" ---- Error! GAITRA2_S::ReceiveCustomParam()") + Log("  LocomoParamStruct is refused.");
  EXPECT_EQ(Console(), refused);
  // Unusable (no cycle period): refused, the set in force stays.
  LocomoParamStruct bad = set;
  bad.cyclePeriod = 0;
  ONotifyMessage badNote = Notify(kParamReady, &bad, sizeof bad);
  engine->ReceiveCustomParam(&badNote);
  EXPECT_EQ(engine->externalSet.cyclePeriod, 2200);
  // A usable set is taken, and applied only by a walk with type 0xff.
  kernel.console.clear();
  ONotifyMessage goodNote = Notify(kParamReady, &set, sizeof set);
  engine->ReceiveCustomParam(&goodNote);
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(engine->externalSet.walkSpeed, 45.0f);
  EXPECT_EQ(engine->externalSet.cyclePeriod, 1800);
  EXPECT_NE(engine->engine->Current(), &engine->externalSet);
  StartMotion("oWalking", StartMotionStart, Block(0xff00, 2).data());
  EXPECT_EQ(engine->engine->Current(), &engine->externalSet);
  EXPECT_EQ(engine->currentSet, 0);
}

TEST_F(GaitraObjectTest, StopWhileIdleChangesNothingAndStopsAWalkAtTheNextStanceEntry) {
  Boot();
  StandUp();
  StartMotion("oWalking", StartMotionStop);
  EXPECT_EQ(engine->stepTarget, 5008);
  EXPECT_EQ(engine->busy, Busy::kIdle);
  StartMotion("oWalking", StartMotionStart, Block(0x0100, 1000).data());
  PlayEffector(3);
  StartMotion("oWalking", StartMotionStop);
  EXPECT_EQ(engine->stepTarget, 1);
  PlayEffector();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
}

TEST_F(GaitraObjectTest, AutomaticWalkWordFollowsTheGaitLevel) {
  Boot();
  StandUp();
  // Level 8 at start: type 0x01, step 3 gives set 8.
  StartMotion("oWalking", StartMotionStart, Block(0xfe03, 1000).data());
  EXPECT_EQ(engine->currentSet, 8);
  // Bad cycles (every paw switch disagrees) lower the level at the cycle wraps.
  const int32_t wraps = 12;
  int32_t seen = 0;
  for (int round = 0; round < 20000 && seen < wraps; ++round) {
    PlayEffector(2);
    std::map<int, int32_t> paws;
    for (int leg = 0; leg < 4; ++leg) {
      paws[engine->sensorItem[15 + leg]] = engine->engine->LegPhase(leg) < 3.141592 ? 1 : 0;
    }
    const float before = engine->level.PrevCycleTime();
    SendSensorFrame(round * 4, paws);
    if (engine->cycleTime < before) ++seen;
  }
  EXPECT_EQ(engine->level.Level(), 5);
  EXPECT_EQ(engine->currentSet, 5);  // level 5: type 0x05
}

TEST_F(GaitraObjectTest, KickRightAfterStandUpSetsUpTheSlowWalkFirst) {
  Boot();
  StandUp();
  StartMotion("oKicking", StartMotionStart, Block(0x0000, 0, 0.25f).data());  // leg 1
  const Played played = PlayEffector();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_EQ(BlockWord(results[0], 1), 0);  // a kick's block words stay out of the result

  GaitEngine twin;
  PrepareWalk(twin);
  twin.SelectApplyNow(6, 0);
  twin.SetWalkVelocity(40.0, 0.0);
  twin.SetTurn(0.0, 0.0, 0.0);
  twin.ApplyWalkCommand();
  twin.StartWalking();
  ASSERT_EQ(twin.StartKickLeg1(0.25f), 1);
  twin.StartWalking();
  twin.ResetStanceEntries();
  std::vector<std::vector<int32_t>> expected;
  do {
    twin.ApplyWalkCommand();
    twin.StepFrame(8);
    expected.push_back(GaitFrame(twin));
  } while (twin.StanceEntries() < 4);
  EXPECT_EQ(played.frames, expected);
}
}  // namespace
