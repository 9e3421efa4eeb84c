#include "objects/gravix/gravix_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/gravix/ovr_request.h"
#include "tests/objects/gravix/gravix_load.h"
#include "tests/objects/gravix/sensor_frame_builder.h"

namespace gravix {
namespace {

// Records what the core hands to the services, in order.
class RecordingPorts : public GravixPorts {
 public:
  struct Sent {
    Channel channel;
    std::vector<uint8_t> bytes;
  };

  int ReadyObservers(Channel c) const override { return ready[static_cast<int>(c)]; }
  void SetData(Channel c, const void* data, unsigned int size) override {
    const auto* p = static_cast<const uint8_t*>(data);
    sent.push_back({c, std::vector<uint8_t>(p, p + size)});
  }
  void NotifyObservers(Channel c) override { ++notifies[static_cast<int>(c)]; }
  void AssertGainObserver() override { ++gainAsserts; }

  // The records sent on one channel, as GravixsensorMessages.
  std::vector<GravixsensorMessage> Messages(Channel c) const {
    std::vector<GravixsensorMessage> out;
    for (const auto& s : sent) {
      if (s.channel != c) continue;
      GravixsensorMessage m;
      EXPECT_EQ(s.bytes.size(), sizeof m);
      std::memcpy(&m, s.bytes.data(), sizeof m);
      out.push_back(m);
    }
    return out;
  }
  std::vector<int32_t> Codes(Channel c) const {
    std::vector<int32_t> codes;
    for (const auto& m : Messages(c)) codes.push_back(m.code);
    return codes;
  }
  std::vector<int32_t> Relayed() const {
    std::vector<int32_t> out;
    for (const auto& s : sent) {
      if (s.channel != Channel::kJointGain) continue;
      OVRRequest r;
      EXPECT_EQ(s.bytes.size(), sizeof r);
      std::memcpy(&r, s.bytes.data(), sizeof r);
      out.push_back(r.code);
    }
    return out;
  }
  void Clear() {
    sent.clear();
    notifies[0] = notifies[1] = notifies[2] = 0;
    gainAsserts = 0;
  }

  int ready[3] = {1, 1, 1};
  std::vector<Sent> sent;
  int notifies[3] = {};
  int gainAsserts = 0;
};

constexpr int kE = static_cast<int>(Channel::kControlE);
constexpr int kC = static_cast<int>(Channel::kControlC);
constexpr int kG = static_cast<int>(Channel::kJointGain);

class GravixCoreTest : public ::testing::Test {
 protected:
  GravixCoreTest() : core(ports) {
    LoadGravix();
    core.InitTouchDetectors();
    core.model = kSensingModelQbx110;
    core.StartSensing();
    Attitude(-0.5, 0.0, -0.5);  // A not above the bound: no attitude classified
  }

  // Sets the accelerations of the following frames, all paws down, joints out of touch range.
  void Attitude(double a, double b, double c) {
    frame.Accel(a, b, c).Paws(kSensingModelQbx110, true);
    for (int item : {0, 8, 12, 13, 16, 20, 21}) frame.Value(item, -600000);
  }
  bool Feed() {
    frame.Frame(frameNumber);
    frameNumber += 4;
    return core.ProcessFrame(frame.View());
  }
  void Feed(int frames) {
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(Feed());
  }
  void WarmUp() { Feed(31); }

  RecordingPorts ports;
  GravixCore core;
  SensorFrameBuilder frame;
  int32_t frameNumber = 1000;
};

TEST_F(GravixCoreTest, TheFirst31FramesOnlyFillTheRings) {
  WarmUp();
  EXPECT_TRUE(ports.sent.empty());
  EXPECT_EQ(ports.notifies[kC], 0);
  EXPECT_EQ(core.ringIndex, 0);  // 31 advances around a ring of 31
  Feed(1);
  const auto c = ports.Messages(Channel::kControlC);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].frame, 1000 + 31 * 4);
  EXPECT_EQ(c[0].code, kGravixNotClassified);
  EXPECT_FLOAT_EQ(c[0].acc[0], -0.5f);  // C
  EXPECT_FLOAT_EQ(c[0].acc[1], 0.0f);   // B
  EXPECT_FLOAT_EQ(c[0].acc[2], -0.5f);  // A
  EXPECT_TRUE(ports.Messages(Channel::kControlE).empty());
}

TEST_F(GravixCoreTest, AnAttitudeClassifiedOnTheFirstProcessedFrameIsAlsoAnEvent) {
  Attitude(1.0, 0.0, 0.0);
  WarmUp();
  Feed(1);
  EXPECT_EQ(ports.Codes(Channel::kControlE), std::vector<int32_t>{kGravixAttitudeUp});
  EXPECT_EQ(ports.Codes(Channel::kControlC), std::vector<int32_t>{kGravixAttitudeUp});
  EXPECT_EQ(ports.notifies[kE], 1);
  EXPECT_EQ(core.sampleCount, 0);  // the event pauses the state logic
  // ControlC keeps reporting the attitude every frame; no second event.
  Feed(5);
  EXPECT_EQ(ports.Codes(Channel::kControlC), std::vector<int32_t>(6, kGravixAttitudeUp));
  EXPECT_EQ(ports.notifies[kE], 1);
}

TEST_F(GravixCoreTest, StateChangesAreHeldFor31FramesAfterAnEvent) {
  Attitude(1.0, 0.0, 0.0);
  WarmUp();
  Feed(1);                   // event 2
  Attitude(-0.3, 0.9, 0.0);  // lying on a side: B dominant
  Feed(30);
  EXPECT_EQ(ports.Codes(Channel::kControlE), std::vector<int32_t>{kGravixAttitudeUp});
  Feed(1);  // the 31st frame after the event runs the state logic again
  EXPECT_EQ(ports.Codes(Channel::kControlE),
            (std::vector<int32_t>{kGravixAttitudeUp, kGravixAttitudeBPos}));
  EXPECT_EQ(ports.Codes(Channel::kControlC).back(), kGravixAttitudeBPos);
}

TEST_F(GravixCoreTest, ControlCIsPlacedOnlyForExactlyOneReadyObserverButNotifiedAlways) {
  WarmUp();
  for (int ready : {0, 2, 1}) {
    ports.Clear();
    ports.ready[kC] = ready;
    Feed(1);
    EXPECT_EQ(ports.Messages(Channel::kControlC).size(), ready == 1 ? 1u : 0u) << "ready " << ready;
    EXPECT_EQ(ports.notifies[kC], 1) << "ready " << ready;
  }
}

TEST_F(GravixCoreTest, AnEventWithoutReadyObserverIsHeldUntilTheNextReady) {
  ports.ready[kE] = 0;
  Attitude(1.0, 0.0, 0.0);
  WarmUp();
  Feed(1);
  EXPECT_TRUE(ports.Messages(Channel::kControlE).empty());
  EXPECT_EQ(ports.notifies[kE], 1);
  EXPECT_EQ(core.pendingFlag, 1);
  // A later change before the ready is lost; the first one stays held.
  Attitude(-0.3, 0.9, 0.0);
  Feed(31);
  EXPECT_EQ(core.reportedAttitude, kGravixAttitudeBPos);
  core.ReadyEvents();
  const auto e = ports.Messages(Channel::kControlE);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].code, kGravixAttitudeUp);
  EXPECT_EQ(e[0].frame, 1000 + 31 * 4);
  EXPECT_EQ(core.pendingFlag, 0);
  core.ReadyEvents();  // nothing more held
  EXPECT_EQ(ports.Messages(Channel::kControlE).size(), 1u);
}

TEST_F(GravixCoreTest, AFrameMissingAnItemIsRefusedWithoutAnyChange) {
  SensorFrameBuilder shortFrame(28);  // no accelerations
  EXPECT_FALSE(core.ProcessFrame(shortFrame.View()));
  std::vector<uint8_t> header(100, 0);  // not even a vector header
  EXPECT_FALSE(core.ProcessFrame(SensorFrameView(header.data(), header.size())));
  SensorFrameBuilder wrongType;
  vec::Header(wrongType.Bytes().data())->type = vec::kTypeCommand;
  EXPECT_FALSE(core.ProcessFrame(wrongType.View()));
  // Item data pointing outside the region.
  SensorFrameBuilder outside;
  vec::ItemInfo(outside.Bytes().data(), 29)->dataOffset =
      static_cast<uint32_t>(outside.Bytes().size() - 32);
  EXPECT_FALSE(core.ProcessFrame(outside.View()));
  EXPECT_EQ(core.sampleCount, 0);
  EXPECT_EQ(core.ringIndex, 0);
  EXPECT_TRUE(ports.sent.empty());
}

TEST_F(GravixCoreTest, PawsAreCountedOnTheLastSampleOfTheModelsItems) {
  struct Case {
    int32_t model;
    std::vector<int> down;
    int32_t count;
  };
  // clang-format off
  const Case cases[] = {
      {kSensingModelQbx110, {19, 11, 23, 15}, 4}, {kSensingModelQbx120, {18, 10, 22, 14}, 4},
      {kSensingModelQbx120, {19, 11, 23, 15}, 0}, {kSensingModelQbx110, {19, 23}, 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    RecordingPorts p;
    GravixCore g(p);
    g.InitTouchDetectors();
    g.model = c.model;
    g.StartSensing();
    SensorFrameBuilder f;
    f.Paws(kSensingModelQbx110, false).Paws(kSensingModelQbx120, false);
    for (int item : c.down) f.Value(item, 0, 0).Value(item, 3, 1);
    ASSERT_TRUE(g.ProcessFrame(f.View()));
    EXPECT_EQ(g.pawCount, c.count) << "model " << c.model;
  }
}

TEST_F(GravixCoreTest, TouchWaitsForExactlyOneReadyEventObserver) {
  WarmUp();
  frame.Value(0, 1000).Drive(0, -1000);  // head pushed back
  ports.ready[kE] = 2;
  Feed(30);  // fires on the 24th processed frame
  EXPECT_TRUE(core.touchFlag);
  EXPECT_TRUE(ports.Messages(Channel::kControlE).empty());
  ports.ready[kE] = 1;
  Feed(1);
  const auto e = ports.Messages(Channel::kControlE);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].code, kGravixTouch);
  EXPECT_EQ(e[0].frame, frameNumber - 4);
  EXPECT_EQ(e[0].acc[0], 0.0f);
  EXPECT_FALSE(core.touchFlag);
  // Touches do not pause the state logic.
  EXPECT_EQ(core.sampleCount, 31);
}

TEST_F(GravixCoreTest, StartAndStopClearTheTouchFlagButKeepTheWindows) {
  WarmUp();
  frame.Value(0, 1000).Drive(0, -1000);
  Feed(10);
  core.touchFlag = true;
  core.StopSensing();
  EXPECT_FALSE(core.touchFlag);
  core.touchFlag = true;
  core.StartSensing();
  EXPECT_FALSE(core.touchFlag);
  EXPECT_EQ(core.detector[0].Sum(), -10000);
}

TEST_F(GravixCoreTest, ARequestIsRelayedAtOnceToExactlyOneReadyReceiverAndAnnouncedNextFrame) {
  WarmUp();
  core.TakeJointGain(5);
  EXPECT_EQ(ports.Relayed(), std::vector<int32_t>{5});
  EXPECT_EQ(ports.notifies[kG], 1);
  Feed(1);
  const auto e = ports.Messages(Channel::kControlE);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].code, kGravixGainRequestOther);
  EXPECT_EQ(core.sampleCount, 31);  // no pause
}

TEST_F(GravixCoreTest, RequestsQueueWhileTheReceiverIsNotReadyAndGoOnePerReady) {
  ports.ready[kG] = 0;
  core.TakeJointGain(8);
  core.TakeJointGain(3);
  EXPECT_TRUE(ports.Relayed().empty());
  EXPECT_EQ(core.requestRing.Count(), 2);
  ports.ready[kG] = 1;
  core.ReadyJointGain();
  EXPECT_EQ(ports.Relayed(), std::vector<int32_t>{8});
  core.ReadyJointGain();
  EXPECT_EQ(ports.Relayed(), (std::vector<int32_t>{8, 3}));
  EXPECT_EQ(ports.gainAsserts, 0);
  core.ReadyJointGain();  // nothing queued: the requesting client may send again
  EXPECT_EQ(ports.gainAsserts, 1);
  EXPECT_EQ(core.eventRing.Count(), 2);
}

TEST_F(GravixCoreTest, TwoReadyReceiversQueueTheRequest) {
  ports.ready[kG] = 2;
  core.TakeJointGain(4);
  EXPECT_TRUE(ports.Relayed().empty());
  core.ReadyJointGain();
  EXPECT_EQ(ports.Relayed(), std::vector<int32_t>{4});
}

TEST_F(GravixCoreTest, RingsDropTheNinthRequest) {
  ports.ready[kG] = 0;
  for (int r = 1; r <= 9; ++r) core.TakeJointGain(r);
  EXPECT_EQ(core.requestRing.Count(), 8);
  ports.ready[kG] = 1;
  for (int i = 0; i < 9; ++i) core.ReadyJointGain();
  EXPECT_EQ(ports.Relayed(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  core.TakeJointGain(10);  // relayed, but the announcement ring is full
  EXPECT_EQ(ports.Relayed().back(), 10);
  EXPECT_EQ(core.eventRing.Count(), 8);
  EXPECT_EQ(core.eventRing.Oldest(), 1);
}

TEST_F(GravixCoreTest, Request8WhileFallenRecoversAtTheNextStateUpdate) {
  WarmUp();
  Feed(1);
  core.fallState = kFallen;
  core.fallInput = core.reportedFallInput = kGravixFall;
  core.TakeJointGain(8);
  EXPECT_EQ(core.recoveryRequest, 1);
  Feed(1);
  EXPECT_EQ(ports.Codes(Channel::kControlE),
            (std::vector<int32_t>{kGravixRecovered, kGravixGainRequest8}));
  EXPECT_EQ(core.fallState, kUpright);
}

TEST_F(GravixCoreTest, Request8WhileUprightIsOnlyAnnounced) {
  WarmUp();
  core.TakeJointGain(8);
  EXPECT_EQ(core.recoveryRequest, 0);
  Feed(1);
  EXPECT_EQ(ports.Codes(Channel::kControlE), std::vector<int32_t>{kGravixGainRequest8});
}

TEST_F(GravixCoreTest, StartAndStopEmptyBothRings) {
  ports.ready[kG] = 0;
  core.TakeJointGain(1);
  core.eventRing.Push(2);
  core.StopSensing();
  EXPECT_TRUE(core.requestRing.Empty());
  EXPECT_TRUE(core.eventRing.Empty());
  core.TakeJointGain(1);
  core.eventRing.Push(2);
  core.StartSensing();
  EXPECT_TRUE(core.requestRing.Empty());
  EXPECT_TRUE(core.eventRing.Empty());
}

TEST_F(GravixCoreTest, OnlyASecondConnectIsWarnedAbout) {
  EXPECT_FALSE(core.CountEventObserver(7));
  EXPECT_FALSE(core.CountEventObserver(2));
  EXPECT_FALSE(core.CountEventObserver(8));
  EXPECT_TRUE(core.CountEventObserver(1));
  EXPECT_TRUE(core.CountEventObserver(7));
  EXPECT_EQ(core.eventObserverCount, 3);
}

TEST_F(GravixCoreTest, ACodeWithoutEventBitsIsSentAsUnannounced) {
  // A restart sets the reported attitude back to 1 while the classifier may hold another class;
  // the code 1 itself carries no event bit.
  WarmUp();
  Feed(1);
  core.attitude = 1;
  core.reportedAttitude = 2;
  core.sampleCount = 30;  // paused: the classifier does not run
  Feed(1);
  EXPECT_EQ(ports.Codes(Channel::kControlC).back(), kGravixUnannounced);
  EXPECT_TRUE(ports.Messages(Channel::kControlE).empty());
  EXPECT_EQ(core.reportedAttitude, 1);
}

}  // namespace
}  // namespace gravix

namespace gravix {
namespace {

// A robot lifted off the ground (no paw down) that is jolted twice: a short tilt opens the fall
// window, the smoothing's tail makes the magnitude dip, and a harder jolt nine frames later gives
// the larger rise that completes a fall. Set down again and still, it recovers.
class FallScenario : public GravixCoreTest {
 protected:
  void Lifted(double a, double b, int frames) {
    frame.Accel(a, b, 0.0).Paws(kSensingModelQbx110, false);
    Feed(frames);
  }
};

TEST_F(FallScenario, AFallThenARecoveryGiveCodes32Then64) {
  Lifted(-1.0, 0.0, 40);
  Lifted(-0.4, 0.9165, 1);  // rolled to 66 degrees for one frame
  Lifted(-1.0, 0.0, 8);
  EXPECT_TRUE(ports.Messages(Channel::kControlE).empty());
  EXPECT_EQ(core.fallWindow, 1);
  Lifted(0.5, 0.866, 1);  // rolled over to 120 degrees for one frame
  EXPECT_EQ(ports.Codes(Channel::kControlE), std::vector<int32_t>{kGravixFall});
  EXPECT_EQ(ports.Codes(Channel::kControlC).back(), kGravixFall);
  EXPECT_EQ(core.fallState, kFallen);
  // Back on its paws and still. The pause of 31 frames passes first; the smoothed rings then hold
  // the jolts until they have gone through both 31-frame rings, and five quiet frames follow.
  frame.Accel(-1.0, 0.0, 0.0).Paws(kSensingModelQbx110, true);
  Feed(63);
  EXPECT_EQ(ports.Codes(Channel::kControlE).size(), 1u);
  EXPECT_EQ(ports.Codes(Channel::kControlC).back(), kGravixNotClassified);
  Feed(1);
  EXPECT_EQ(ports.Codes(Channel::kControlE), (std::vector<int32_t>{kGravixFall, kGravixRecovered}));
  EXPECT_EQ(ports.Codes(Channel::kControlC).back(), kGravixRecovered);
  EXPECT_EQ(core.fallState, kUpright);
}

TEST_F(FallScenario, WithAPawDownTheSameJoltsAreNoFall) {
  frame.Accel(-1.0, 0.0, 0.0).Paws(kSensingModelQbx110, true);
  Feed(40);
  frame.Accel(-0.4, 0.9165, 0.0);
  Feed(1);
  frame.Accel(-1.0, 0.0, 0.0);
  Feed(8);
  frame.Accel(0.5, 0.866, 0.0);
  Feed(1);
  frame.Accel(-1.0, 0.0, 0.0);
  Feed(20);
  EXPECT_TRUE(ports.Messages(Channel::kControlE).empty());
  EXPECT_EQ(core.fallState, kUpright);
}

}  // namespace
}  // namespace gravix
