/*
 * Drives the whole head engine on a fake kernel: sensor vectors, image results and commands go in,
 * and the registrations, head frames, gains and results that come out are compared. A motion test
 * boots the rig, delivers a sensor vector so that the head's angles are known, reports the
 * effector ready, sends a command and then plays buffers. Two buffers can be under way at once, so
 * an input shows in the frames that follow those already sent.
 */
#include "objects/trakta/trakta.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/object/entry_table.h"
#include "tests/objects/trakta/trakta_rig.h"

namespace {

using motion_engine::Abort;
using motion_engine::Busy;

using traktatest::TraktaRig;

std::vector<std::string> Names(const std::vector<KinexMessage>& messages) {
  std::vector<std::string> names;
  for (const KinexMessage& m : messages) names.push_back(m.name);
  return names;
}

// In a result, word 0 of the block holds a sensor frame number, not the mode that a command
// carries there.
int32_t FrameWord(const KinexMessage& m) {
  int32_t w;
  std::memcpy(&w, m.customBlock, sizeof w);
  return w;
}

TEST(TraktaObject, RegistersItsServicesAndOpensTheHeadJoints) {
  TraktaRig rig;
  EXPECT_EQ(rig.platform.services,
            (std::vector<std::string>{
                "TRAKTA.Effector.OCommandVectorData.S", "TRAKTA.Results.KinexMessage.S",
                "TRAKTA.Register.KinexMessage.S", "TRAKTA.Cntrl.KinexMessage.O",
                "TRAKTA.Sensor.OSensorFrameVectorData.O", "TRAKTA.Image.CdtResults.O",
                "TRAKTA.Image.MDTData.O"}));
  EXPECT_EQ(rig.platform.opened,
            (std::vector<std::string>{"PRM:/r1/c1-Joint2:j1", "PRM:/r1/c1-Joint2:j1",
                                      "PRM:/r1/c1/c2-Joint2:j2", "PRM:/r1/c1/c2-Joint2:j2",
                                      "PRM:/r1/c1/c2/c3-Joint2:j3", "PRM:/r1/c1/c2/c3-Joint2:j3"}));
  EXPECT_EQ(rig.engine->buffer[0].PrimitiveID(TRAKTA::kJointJ1), traktatest::kJ1Primitive);
  EXPECT_EQ(rig.engine->buffer[0].PrimitiveID(TRAKTA::kJointJ2), traktatest::kJ2Primitive);
  EXPECT_EQ(rig.engine->buffer[0].PrimitiveID(TRAKTA::kJointJ3), traktatest::kJ3Primitive);
}

TEST(TraktaObject, RegistersNineteenMotionsInTwoBatches) {
  TraktaRig rig;
  rig.Boot();
  rig.Connect(rig.engine->Register, &TRAKTA::ControlRegister, traktatest::kRegisterMotion);
  // Connecting alone sends nothing; a ready notice has to come first, and it releases one batch.
  EXPECT_TRUE(rig.Records(traktatest::kRegisterMotion).empty());  // not ready yet
  rig.ReadyRegister();
  std::vector<KinexMessage> first = rig.Records(traktatest::kRegisterMotion);
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(first.back().type, RegisterMotionEntry);
  EXPECT_EQ(first[7].bodyMask, 0x100);
  EXPECT_STREQ(first[7].name, "oCTracking");
  // A tracking motion starts and ends in a posture of its own, so both postures equal the motion's
  // name.
  EXPECT_STREQ(first[7].fromPosture, "oCTracking");
  EXPECT_EQ(first[7].engineEntry, (OServiceEntry{100, TRAKTA::kCntrlNotify}));
  EXPECT_EQ(first[7].toParam[0], kUnspecifiedParam);
  rig.ClearSent();
  rig.ReadyRegister();
  std::vector<KinexMessage> second = rig.Records(traktatest::kRegisterMotion);
  // clang-format off
  EXPECT_EQ(Names(second),
            (std::vector<std::string>{"oMTracking", "StayToStand", "StayToSit", "StayToSleep",
                                      "StayToStation", "StandToStay", "SitToStay", "SleepToStay",
                                      "StationToStay"}));
  // clang-format on
  EXPECT_EQ(second.back().type, RegisterMotionLast);
  // Index 7 is the last but one of nine: an entry just before the end must not be marked as the
  // last.
  EXPECT_EQ(second[7].type, RegisterMotionEntry);
  rig.ClearSent();
  rig.ReadyRegister();
  EXPECT_TRUE(rig.Records(traktatest::kRegisterMotion).empty());
  EXPECT_EQ(TRAKTA::registrationCount, 2);
}

TEST(TraktaObject, AStaticMotionPlaysOneFrameWithGainsAndCompletes) {
  TraktaRig rig;
  rig.Boot();
  // The vector comes before the command because NToStay holds the head where it was measured.
  rig.SensorFrame(200, -30000, 40000, 5000);
  rig.ReadyEffector();
  rig.Command("NToStay");
  EXPECT_EQ(rig.PlayOnce(), (std::vector<HeadAngles>{{-30000, 40000, 5000}}));
  std::vector<KinexMessage> results = rig.LastResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_STREQ(results[0].name, "NToStay");
  // Word 0: lastFrame (203) + frames + 1 of the last buffer sent; buffer 1 left after the motion
  // ended, with no frame.
  EXPECT_EQ(FrameWord(results[0]), 204);
  // After the zero gains of the six opened joints, the frame's gains go out once per joint:
  // j1 (10, 8, 12), j2 (13, 8, 11), j3 (16, 8, 12).
  const auto gains = rig.platform.GainRequests();
  // Six requests from opening plus one per joint for the motion make nine; the checks below index
  // up to 8.
  ASSERT_EQ(gains.size(), 9u);
  EXPECT_EQ(gains[6], (std::vector<int>{1001, 10, 8, 12, 14, 2, 15}));
  EXPECT_EQ(gains[7], (std::vector<int>{1003, 13, 8, 11, 14, 2, 15}));
  EXPECT_EQ(gains[8], (std::vector<int>{1005, 16, 8, 12, 14, 2, 15}));
}

TEST(TraktaObject, TracksAColourBlobTowardTheImageCentre) {
  TraktaRig rig;
  rig.Boot();
  rig.SensorFrame(100, 0, 0, 0);  // samples 100..103
  rig.ReadyEffector();
  HeadBlock block{0, 0, 0, 0, 0};
  rig.Command("oCTracking", StartMotionStart, HeadMask, &block);
  // A blob right of and below the centre, seen at frame 102: dx -40, dy -20.
  CdtResults blob{};
  blob.status = 5;
  blob.pixelCount = 400;
  blob.centerX = 128;
  blob.centerY = 80;
  // The frame has to lie among the samples 100 to 103, or the result could not be joined to the
  // head's angles.
  blob.frameNumber = 102;
  rig.Colour(blob);
  // Both buffers went out when the motion started, before the result: they hold. The next two
  // turn the head from its angles at frame 102 by the whole offset: -20 x 7563.09 and
  // -40 x 5156.65 microradians, truncated.
  std::vector<HeadAngles> frames = rig.PlayOnce();
  EXPECT_EQ(frames, (std::vector<HeadAngles>{{0, 0, 0}, {0, 0, 0}}));
  frames = rig.PlayOnce();
  EXPECT_EQ(frames, (std::vector<HeadAngles>{{-151261, -206266, 0}, {-151261, -206266, 0}}));
  // A record shorter than CdtResults is not taken.
  blob.centerX = 0;
  // Had the short record been taken, dx would be 88 - 0 = 88 and not -40.
  rig.Colour(blob, sizeof blob - 4);
  EXPECT_EQ(rig.engine->head.colourTarget.dx, -40);
}

TEST(TraktaObject, AMissingHeadJointIsLoggedUntilFound) {
  TraktaRig rig;
  rig.Boot();
  // Without the logger's name the engine's message goes to the console, where the test can read
  // it.
  rig.kernel.names.erase("OSystemLogger");
  // With 77 in place of j1's primitive 1001, which the message shows in hexadecimal as 3e9, the
  // lookup fails and the whole vector is dropped, so j2 and j3 are not recorded either.
  rig.SensorFrame(100, 1, 2, 3, /*j1Primitive=*/77);
  EXPECT_EQ(rig.kernel.console,
            "[oid:00000064,prio:1] TRAKTA::LookUpPrimitive() Cannot find ID[3e9]\n");
  EXPECT_EQ(rig.engine->head.headIndex, 0);
  rig.kernel.console.clear();
  // The lookup is tried again on the next vector, whose frames 104 to 107 fill slots 1 to 4.
  rig.SensorFrame(104, 1, 2, 3);
  EXPECT_EQ(rig.kernel.console, "");
  EXPECT_EQ(rig.engine->head.headIndex, 4);
  EXPECT_EQ(rig.engine->head.headHistory[4].frame, 107);
  EXPECT_EQ(rig.engine->head.headHistory[4].j3, 3);
  EXPECT_EQ(rig.engine->lastFrame, 107);
}

// The object's own operations over its head motion state.
TEST(TraktaObject, HeadTargetAndTrackingTargetsAreTheObjectsOperations) {
  TraktaRig rig;
  rig.Boot();
  TRAKTA& t = *rig.engine;
  uint8_t block[kCustomBlockSize] = {};
  const int32_t words[6] = {0, 10, 100, 200, 300, 0x02000002};
  std::memcpy(block, words, sizeof words);
  std::memcpy(block + 24, "TRAKTA", 7);
  // The engine passes its own echo record along, which keeps the 10 as sent while the duration
  // becomes 32.
  t.SetHeadTarget(block);
  EXPECT_EQ(t.head.duration, 32);
  EXPECT_EQ(t.head.timed, 1);
  EXPECT_EQ(t.head.target, (HeadAngles{100, 200, 300}));
  EXPECT_EQ(std::memcmp(t.echo.customBlock, block, 20), 0);
  uint8_t foreign[kCustomBlockSize] = {};
  t.SetHeadTarget(foreign);  // no head block: the last duration and target stay
  EXPECT_EQ(t.head.duration, 32);
  EXPECT_EQ(t.head.target, (HeadAngles{100, 200, 300}));

  // j2 equals the frame number, so the 1000 in commanded.j2 below proves that the sample of the
  // image's frame was used.
  for (int32_t f = 990; f <= 1010; ++f) t.head.RecordHead(HeadSample{0, f, 0, f});
  CdtResults colour{};
  colour.status = 5;
  colour.pixelCount = 40;
  colour.centerX = 88 - 30;
  colour.centerY = 60 - 20;
  colour.frameNumber = 1000;
  t.head.RecordColour(colour);
  t.ComputeColourTarget();
  EXPECT_DOUBLE_EQ(t.head.offsetX, 30 * 5156.6535353535355);
  EXPECT_DOUBLE_EQ(t.head.offsetY, 20 * 7563.091851851851);
  EXPECT_EQ(t.head.commanded.j2, 1000);
  // Both computations write the same pair of offsets, so this call replaces the colour offsets
  // with zeros.
  t.ComputeMotionTarget();  // no motion result yet: no offset
  EXPECT_EQ(t.head.offsetX, 0.0);
  EXPECT_EQ(t.head.offsetY, 0.0);
}

}  // namespace
