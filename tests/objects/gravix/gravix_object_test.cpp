/*
 * Drives a Gravixsensor through its handlers and its single steps, with a rig in place of the
 * kernel and the other objects. The usual path is Boot, then a notification into one of the
 * Receive handlers, then a look at what the rig recorded: notifications, ready codes or console
 * text. Other tests set fields such as ringIndex, sampleCount and current by hand and call one
 * step at a time. The fixture puts back the process-wide state before the test body runs, because
 * a finished warm-up or an open fall window from an earlier test would change the result.
 */
#include "objects/gravix/gravix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/gravix/ovr_request.h"
#include "tests/objects/gravix/gravix_load.h"
#include "tests/objects/gravix/sensor_frame_builder.h"
#include "tests/objects/sensing/object_rig.h"
#include "tests/support/allocation_guard.h"

namespace {

constexpr OID kRequester = 300;  // sends joint-gain requests
constexpr OID kReceiver = 310;   // receives relayed requests
constexpr OID kClient = 320;     // observes ControlE and ControlC
constexpr OID kRobot = 400;      // sends sensor frames
constexpr OID kKinex = 410;

const OSystemEvent kEvent(0, nullptr, 0);

struct GravixObject : ::testing::Test {
  GravixObject() { LoadGravix(); }

  qbxtest::SensingRig rig;

  // The peers are connected between DoInit and DoStart, because DoStart asserts ready to the
  // sensor peer and the rig can record that only for a connected one. The ASSERT ends only this
  // helper: after a failed DoInit the calling test is marked as failed but runs on.
  void Boot(Gravixsensor& g) {
    ASSERT_EQ(g.DoInit(kEvent), 0);
    rig.ConnectObserver(g.UpdateData, kRobot);
    rig.ConnectObserver(g.UpdateKinex, kKinex);
    rig.ConnectObserver(g.JointGainObserver, kRequester);
    EXPECT_EQ(g.DoStart(kEvent), oSUCCESS);
  }
  void Request(Gravixsensor& g, const void* bytes, uint32_t size) {
    ONotifyMessage m = rig.Notification(kRequester, bytes, size);
    g.ReceiveJointGain(&m);
  }
  // Reads everything the rig has recorded for the receiver so far and clears nothing, so a later
  // call returns the earlier codes again: {8} after one relay, {8, 3} after the second.
  std::vector<int32_t> Relayed() {
    std::vector<int32_t> codes;
    for (const auto& n : rig.NotificationsTo(kReceiver)) {
      for (const auto& item : n) {
        EXPECT_EQ(item.size(), sizeof(OVRRequest));
        OVRRequest r;
        std::memcpy(&r, item.data(), sizeof r);
        codes.push_back(r.code);
      }
    }
    return codes;
  }
};

// The list is compared as a whole, so a missing, extra or reordered service fails. DoInit is
// enough here; no peer has to be connected.
TEST_F(GravixObject, RegistersItsSevenServicesInOrder) {
  Gravixsensor g;
  EXPECT_EQ(g.DoInit(kEvent), 0);
  // clang-format off
  EXPECT_EQ(rig.registered, (std::vector<std::string>{
                                "Gravix.ControlE.GravixsensorMessage.S",
                                "Gravix.ControlC.GravixsensorMessage.S",
                                "Gravix.UpdateData.OSensorFrameVectorData.O",
                                "Gravix.UpdateKinex.KinexMessage.O",
                                "Gravix.ControlKinex.KinexMessage.S",
                                "Gravix.JointGainControl.OVRRequest.O",
                                "Gravix.JointGainControl.OVRRequest.S"}));
  // clang-format on
  EXPECT_EQ(g.ControlE.ReadyEntry(), (OServiceEntry{100, 5}));
  EXPECT_EQ(g.ControlKinex.ReadyEntry(), (OServiceEntry{100, 11}));
  EXPECT_EQ(g.UpdateKinex.NotifyEntry(), (OServiceEntry{100, 13}));
  EXPECT_EQ(g.JointGainSubject.ReadyEntry(), (OServiceEntry{100, 17}));
}

TEST_F(GravixObject, RefusedRegistrationsAreLoggedAndInitGoesOn) {
  const struct {
    int refused;
    const char* lines;
    // clang-format off
  } cases[] = {
      {1, "[oid:00000064,prio:1] Error ! Palpix::DoInit\n[oid:00000064,prio:1] RegisterSubject failed. \n"},
      {2, "[oid:00000064,prio:1] Error ! Palpxi::DoInit\n[oid:00000064,prio:1] RegisterObserver failed. \n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    // A rig of its own gives the case an empty console and an empty registration list, so the text
    // and the count of 7 belong to this one DoInit.
    qbxtest::SensingRig fresh;
    fresh.failRegistration = c.refused;
    Gravixsensor g;
    EXPECT_EQ(g.DoInit(kEvent), 0);
    // One exact string, with the name spelled differently in the two cases, so a further error
    // line would fail as well. The refused registration does not end DoInit: it still returns 0
    // and the list still reaches 7.
    EXPECT_EQ(fresh.kernel.console, c.lines);
    EXPECT_EQ(fresh.registered.size(), 7u);
  }
}

TEST_F(GravixObject, ASecondEventObserverIsWarnedAbout) {
  Gravixsensor g;
  Boot(g);
  g.ControlEvents(objcommCMD_ADD);
  EXPECT_EQ(rig.kernel.console, "");
  // The second observer arrives under the other add code, so the warning shows that both codes add
  // to the same count.
  g.ControlEvents(objcommCMD_ADD_V10);
  EXPECT_EQ(rig.kernel.console, "[oid:00000064,prio:1] Gravix :: Warning Multi Observer!!\n");
}

TEST_F(GravixObject, RequestsAreRelayedOnePerAcknowledgement) {
  Gravixsensor g;
  Boot(g);
  rig.AddObserver(g.JointGainSubject, kReceiver, false);
  const OVRRequest first{8}, second{3};
  Request(g, &first, sizeof first);  // the receiver is not ready: queued
  Request(g, &second, sizeof second);
  EXPECT_TRUE(Relayed().empty());
  // Taken after both requests, so readies sent before this point do not matter. The number must
  // not move during the two relays: a ready that finds a queued request is spent on relaying it,
  // and the third one, which finds the queue empty, lets the requester go on.
  const size_t asserts = rig.ReadiesTo(kRequester).size();
  rig.AssertReady(g.JointGainSubject, kReceiver);
  g.ReadyJointGain();
  EXPECT_EQ(Relayed(), std::vector<int32_t>{8});
  // The first relay used up the receiver's readiness, so it has to be asserted again before the
  // second request can leave.
  rig.AssertReady(g.JointGainSubject, kReceiver);
  g.ReadyJointGain();
  EXPECT_EQ(Relayed(), (std::vector<int32_t>{8, 3}));
  EXPECT_EQ(rig.ReadiesTo(kRequester).size(), asserts);
  rig.AssertReady(g.JointGainSubject, kReceiver);
  g.ReadyJointGain();  // nothing queued: the requester may send again
  ASSERT_EQ(rig.ReadiesTo(kRequester).size(), asserts + 1);
  EXPECT_EQ(rig.ReadiesTo(kRequester).back(), objcommASSERT_READY);
}

TEST_F(GravixObject, ARequestShorterThanItsCodeIsNotRelayedAndTheRequesterMaySendAgain) {
  Gravixsensor g;
  Boot(g);
  // With a ready receiver, an empty relay list cannot come from queueing: the request itself was
  // dropped. The requester must then be asserted at once, since no relay follows whose
  // acknowledgement would do it.
  rig.AddObserver(g.JointGainSubject, kReceiver, true);
  const size_t asserts = rig.ReadiesTo(kRequester).size();
  const uint8_t shortRequest[3] = {8, 0, 0};
  Request(g, shortRequest, sizeof shortRequest);
  EXPECT_TRUE(Relayed().empty());
  ASSERT_EQ(rig.ReadiesTo(kRequester).size(), asserts + 1);
  EXPECT_EQ(rig.ReadiesTo(kRequester).back(), objcommASSERT_READY);
}

TEST_F(GravixObject, StartAssertsSensorFramesAndStopDeassertsBothInputs) {
  Gravixsensor g;
  Boot(g);
  EXPECT_EQ(rig.ReadiesTo(kRobot), std::vector<int32_t>{objcommASSERT_READY});
  EXPECT_TRUE(rig.ReadiesTo(kRequester).empty());  // first asserted by a ready of the receiver
  EXPECT_TRUE(rig.ReadiesTo(kKinex).empty());
  EXPECT_EQ(g.DoStop(kEvent), oSUCCESS);
  EXPECT_EQ(rig.ReadiesTo(kRobot),
            (std::vector<int32_t>{objcommASSERT_READY, objcommDEASSERT_READY}));
  // Stop deasserts the requester although start never asserted it, so the deassert stands alone in
  // its list.
  EXPECT_EQ(rig.ReadiesTo(kRequester), std::vector<int32_t>{objcommDEASSERT_READY});
}

TEST_F(GravixObject, EveryFrameReassertsAndTheFirstRecordComesWithThe32nd) {
  Gravixsensor g;
  Boot(g);
  rig.AddObserver(g.ControlC, kClient, true);
  SensorFrameBuilder f;
  f.Accel(-1.0, 0.0, 0.0).Paws(kSensingModelQbx110, true);
  for (int i = 0; i < 32; ++i) {
    f.Frame(100 + 4 * i);
    ONotifyMessage m =
        rig.Notification(kRobot, f.Bytes().data(), static_cast<uint32_t>(f.Bytes().size()));
    g.ReceiveSensor(&m);
    // i is 30 on the 31st frame, the last of the warm-up, so nothing may have been sent yet; one
    // more frame gives the single record checked below.
    if (i == 30) {
      EXPECT_TRUE(rig.NotificationsTo(kClient).empty());
    }
  }
  // One ready from DoStart and one for each of the 32 frames, including the 31 that bring no
  // record.
  EXPECT_EQ(rig.ReadiesTo(kRobot).size(), 33u);
  const auto n = rig.NotificationsTo(kClient);
  ASSERT_EQ(n.size(), 1u);
  ASSERT_EQ(n[0].size(), 1u);
  GravixsensorMessage m;
  ASSERT_EQ(n[0][0].size(), sizeof m);
  std::memcpy(&m, n[0][0].data(), sizeof m);
  // A vector holds four samples, hence the step of 4. The record carries the number of the vector
  // that completed the warm-up: 100 + 124 = 224.
  EXPECT_EQ(m.frame, 100 + 4 * 31);
  EXPECT_EQ(m.code, kGravixNotClassified);
  // The record stores the axes in the order C, B, A, so the -1 g given as the first argument of
  // Accel comes back in the last element.
  EXPECT_FLOAT_EQ(m.acc[2], -1.0f);
}

// The warm-up belongs to the program, not to one object: once the first 31 frames after load have
// filled the rings, another Gravix of the same program reports from its very first frame.
TEST_F(GravixObject, TheWarmUpHappensOnceAfterLoad) {
  SensorFrameBuilder f;
  f.Accel(-1.0, 0.0, 0.0).Paws(kSensingModelQbx110, true);
  auto feed = [&](Gravixsensor& g, int32_t frame) {
    f.Frame(frame);
    ONotifyMessage m =
        rig.Notification(kRobot, f.Bytes().data(), static_cast<uint32_t>(f.Bytes().size()));
    EXPECT_EQ(g.ReceiveSensor(&m), 0);
  };
  {
    // This object and its rings are gone at the end of the block, while the flag in namespace
    // gravix stays set for the next object.
    Gravixsensor first;
    Boot(first);
    for (int i = 0; i < 31; ++i) feed(first, 4 * i);
    EXPECT_TRUE(gravix::warmedUp);
  }
  Gravixsensor second;
  Boot(second);
  rig.AddObserver(second.ControlC, kClient, true);
  feed(second, 400);
  const auto n = rig.NotificationsTo(kClient);
  // A single frame was fed to this object and it already gives a record; after a fresh load it
  // would take 32.
  ASSERT_EQ(n.size(), 1u);
  GravixsensorMessage m;
  ASSERT_EQ(n[0][0].size(), sizeof m);
  std::memcpy(&m, n[0][0].data(), sizeof m);
  EXPECT_EQ(m.frame, 400);
  EXPECT_EQ(m.code, kGravixNotClassified);
}

// Fall and recovery, attitude and the acceleration fields are the object's own operations: called
// on Gravix, each acts on Gravix's fields.
TEST_F(GravixObject, FallStateOperationsActOnTheObjectsFields) {
  Gravixsensor g;
  Boot(g);
  // Writes into the slot at ringIndex, which is where the steps called below look for the newest
  // smoothed sample.
  auto smoothed = [&](float a, float b, float c) {
    g.smoothed[gravix::kAxisA][g.ringIndex] = a;
    g.smoothed[gravix::kAxisB][g.ringIndex] = b;
    g.smoothed[gravix::kAxisC][g.ringIndex] = c;
  };
  const struct {
    float a, b, c;
    int32_t before, after;
  } attitudes[] = {
      {0.6f, 5.0f, -5.0f, 1, kGravixAttitudeUp},
      {-0.5f, 0.2f, -0.3f, 1, kGravixAttitudeCNeg},
      {-0.5f, 0.1f, -0.5f, kGravixAttitudeBPos, kGravixAttitudeBPos},  // bound -0.4: unchanged
  };
  for (const auto& c : attitudes) {
    // The old attitude is set for each row because it can survive the call: the third row must
    // still show the value set here. In the first row A at 0.6 gives Up in spite of B and C at 5
    // and -5.
    g.attitude = c.before;
    smoothed(c.a, c.b, c.c);
    g.ClassifyAttitude();
    EXPECT_EQ(g.attitude, c.after) << c.a << " " << c.b << " " << c.c;
  }

  smoothed(-0.25f, 0.5f, 0.75f);
  GravixsensorMessage message{9, kGravixAttitudeUp, {0.0f, 0.0f, 0.0f}};
  g.CurrentAcceleration(message);
  EXPECT_EQ(message.acc[0], 0.75f);  // C, B, A
  EXPECT_EQ(message.acc[1], 0.5f);
  EXPECT_EQ(message.acc[2], -0.25f);
  // The call fills acc and has to leave the frame number as it was.
  EXPECT_EQ(message.frame, 9);

  // A rise of the magnitude above 0.06 opens the ten-frame fall window; this frame is its first.
  g.magnitude = 0.8f;
  g.magnitudeDelta = 0.07f;
  g.DetectFall();
  // The opening frame is counted at once, so 10 - 1 = 9 remain. The rise of 0.07 also beats the 0
  // that LoadGravix left in maxDelta and becomes the new maximum there.
  EXPECT_EQ(g.fallWindow, 9);
  EXPECT_EQ(gravix::maxDelta, 0.07f);

  // A fall or recovery passes through two steps: fallInput is written first, and NextFallState
  // turns it into the state. The fall is put in by hand; the recovery comes from DetectRecovery,
  // which uses up the request and writes the input itself. The fall has to come first so that
  // there is something to recover from.
  g.fallInput = kGravixFall;
  g.NextFallState();
  EXPECT_EQ(g.fallState, gravix::kFallen);
  g.recoveryRequest = 1;
  g.DetectRecovery();
  EXPECT_EQ(g.fallInput, kGravixRecovered);
  EXPECT_EQ(g.recoveryRequest, 0);
  g.NextFallState();
  EXPECT_EQ(g.fallState, gravix::kUpright);
}

TEST_F(GravixObject, AKinexMessageIsNotReadButReasserted) {
  Gravixsensor g;
  Boot(g);
  const uint8_t anything[4] = {};
  ONotifyMessage m = rig.Notification(kKinex, anything, sizeof anything);
  // Boot leaves the ready list of this peer empty, so the one entry found afterwards comes from
  // this call.
  g.ReceiveUpdateKinex(&m);
  EXPECT_EQ(rig.ReadiesTo(kKinex), std::vector<int32_t>{objcommASSERT_READY});
}

// A frame in which no touch detector counts its drive, then detector 0 pressed with -1000.
SensorFrameBuilder PressedOnDetectorZero(int32_t model) {
  SensorFrameBuilder b;
  for (int d = 0; d < gravix::kTouchDetectors; ++d) {
    const gravix::TouchItems items = gravix::TouchItemsOf(model, d);
    // -600000 lies outside the counting ranges, and a partner at 0 is not folded back, so the
    // drive of -1000 is ignored although it is present.
    b.Value(items.item, -600000).Drive(items.item, -1000);
    if (items.partner >= 0) b.Value(items.partner, 0);
  }
  // Has to follow the loop, which also moves the joint of detector 0 out of range. The new value 5
  // is above 0, where this detector starts to count.
  const int item = gravix::TouchItemsOf(model, 0).item;
  b.Value(item, 5).Drive(item, -1000);
  return b;
}

// DoInit sets the detectors to a mean below -480 over 48 samples: -1000 a frame fires on the 24th.
TEST_F(GravixObject, TouchDetectorsAreSetByInitFedByDetectTouchAndEmptiedByReset) {
  Gravixsensor g;
  Boot(g);
  // Built for the object's own model, so that the items written are the ones DetectTouch reads.
  const SensorFrameBuilder pressed = PressedOnDetectorZero(g.model);
  for (int i = 1; i < 24; ++i) {
    g.DetectTouch(pressed.View());
    ASSERT_FALSE(g.touchFlag) << "frame " << i;
  }
  // The limit for the sum is 48 * -480 = -23040. After 23 frames the sum of -23000 is still above
  // it; the 24th frame makes it -24000 and fires with the window only half full.
  EXPECT_EQ(g.detector[0].Sum(), -23000);
  g.DetectTouch(pressed.View());
  EXPECT_TRUE(g.touchFlag);
  EXPECT_EQ(g.detector[0].Count(), 0);
  // Firing emptied the detector, so this frame is the first sample of a new window. It also gives
  // ResetTouchDetectors something to clear.
  g.DetectTouch(pressed.View());
  EXPECT_EQ(g.detector[0].Count(), 1);
  g.ResetTouchDetectors();
  EXPECT_EQ(g.detector[0].Count(), 0);
  EXPECT_EQ(g.detector[0].Sum(), 0);
  g.InitTouchDetectors();
  EXPECT_EQ(g.detector[1].Count(), 0);
}

TEST_F(GravixObject, AccelerationStepsWorkOnTheObjectsRings) {
  const int32_t block[4] = {1000, -3, 7, 20};
  // The largest and the smallest value, 1000 and -3, are left out; the mean of the other two is (7
  // + 20) / 2 = 13.5.
  EXPECT_EQ(Gravixsensor::TrimmedMean(block), 13.5f);
  float ring[kAccelRing];
  for (float& v : ring) v = 0.25f;
  // A ring with one constant value must come back at that value: smoothing may not shift the
  // level.
  EXPECT_FLOAT_EQ(Gravixsensor::SmoothAcceleration(ring, 9), 0.25f);

  Gravixsensor g;
  Boot(g);
  for (int k = 0; k < kAccelRing; ++k) {
    g.smoothed[gravix::kAxisA][k] = static_cast<float>(k);
    g.smoothed[gravix::kAxisB][k] = 1.0f;
    g.smoothed[gravix::kAxisC][k] = -1.0f;
  }
  g.AccelerationStatistics();
  EXPECT_FLOAT_EQ(g.mean[gravix::kAxisA], 15.0f);
  // The samples 0 to 30 lie around 15 with squared deviations of 2 * (1 + 4 + ... + 225) = 2480.
  // The divisor is 30, one less than the number of samples. B and C are constant, so the total
  // variance equals that of A.
  EXPECT_FLOAT_EQ(g.variance[gravix::kAxisA], 2480.0f / 30.0f);
  EXPECT_EQ(g.mean[gravix::kAxisB], 1.0f);
  EXPECT_EQ(g.variance[gravix::kAxisB], 0.0f);
  EXPECT_FLOAT_EQ(g.totalVariance, 2480.0f / 30.0f);

  // The attitude is looked at only once 31 frames have passed since start or the last event.
  g.ringIndex = 4;
  // B and C keep 1 and -1 in this slot, yet A at 0.6 is enough for Up once the attitude is looked
  // at.
  g.smoothed[gravix::kAxisA][4] = 0.6f;
  g.sampleCount = 30;
  g.UpdateFallState();
  EXPECT_EQ(g.attitude, kGravixNotClassified);
  g.sampleCount = kAccelRing;
  g.UpdateFallState();
  EXPECT_EQ(g.attitude, kGravixAttitudeUp);
}

TEST_F(GravixObject, EventsRecordsAndRequestsLeaveThroughTheObjectsSenders) {
  constexpr OID kEventClient = 330;
  Gravixsensor g;
  Boot(g);
  rig.AddObserver(g.ControlC, kClient, true);
  // Events and plain records go to different observers, so a message sent through the wrong
  // subject shows up in the wrong list.
  rig.AddObserver(g.ControlE, kEventClient, true);
  rig.AddObserver(g.JointGainSubject, kReceiver, true);
  auto codesTo = [&](OID peer) {
    std::vector<int32_t> codes;
    for (const auto& n : rig.NotificationsTo(peer)) {
      for (const auto& item : n) {
        GravixsensorMessage m;
        EXPECT_EQ(item.size(), sizeof m);
        std::memcpy(&m, item.data(), sizeof m);
        codes.push_back(m.code);
      }
    }
    return codes;
  };

  g.current = GravixsensorMessage{77, kGravixAttitudeUp, {0.0f, 0.0f, 1.0f}};
  g.SendCurrent();
  EXPECT_EQ(codesTo(kClient), std::vector<int32_t>{kGravixAttitudeUp});

  g.current.code = kGravixFall;
  g.sampleCount = kAccelRing;
  // What goes out is current.code, the fall, and not the argument. The full sample count is needed
  // for it: sending sets the count to 0, and the next call is therefore held back and only marks
  // current as unannounced.
  g.SendEvent(kGravixRecovered);
  EXPECT_EQ(codesTo(kEventClient), std::vector<int32_t>{kGravixFall});
  EXPECT_EQ(g.sampleCount, 0);  // the fall logic pauses after an event
  g.current.code = kGravixRecovered;
  g.SendEvent(kGravixFall);  // within the pause: not announced
  EXPECT_EQ(g.current.code, kGravixUnannounced);
  EXPECT_EQ(codesTo(kEventClient).size(), 1u);

  g.ForwardJointGain(5);
  EXPECT_EQ(Relayed(), std::vector<int32_t>{5});
  g.ForwardJointGain(6);  // the receiver has not taken the first: queued
  EXPECT_EQ(Relayed(), std::vector<int32_t>{5});
  EXPECT_FALSE(g.requestRing.Empty());
}

// A steady frame allocates nothing: the acceleration is smoothed and classified, the record
// leaves in a region the observer handed back, and the sensor observer is re-asserted.
TEST_F(GravixObject, ASteadyFrameAllocatesNothing) {
  Gravixsensor g;
  Boot(g);
  rig.AddObserver(g.ControlC, kClient, true);
  SensorFrameBuilder f;
  f.Accel(-1.0, 0.0, 0.0).Paws(kSensingModelQbx110, true);
  constexpr int kSettling = 40;  // the warm-up of 31 frames and the first records
  for (int i = 0; i < kSettling + 32; ++i) {
    // The observer returns its region before the frame is fed, so the record can reuse it. The
    // ready handler's own allocations are counted too.
    const OReadyMessage back = rig.HandBack(kClient);
    long count = qbxtest::AllocationsOf([&] { (void)g.ControlC.ReadyHandler(back); });
    f.Frame(100 + 4 * i);
    ONotifyMessage m = rig.NotificationInItsRegion(kRobot, f.Bytes().data(),
                                                   static_cast<uint32_t>(f.Bytes().size()));
    count += qbxtest::AllocationsOf([&] { g.ReceiveSensor(&m); });
    // The 32 counted frames are more than one full turn of the 31-slot rings, so the wrap to slot
    // 0 is covered as well.
    if (i >= kSettling) {
      EXPECT_EQ(count, 0) << "frame " << i;
    }
  }
  // Without any record sent, a count of zero would prove little.
  EXPECT_FALSE(rig.NotificationsTo(kClient).empty());
}

}  // namespace
