#include "objects/gravix/gravixsensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/gravix/ovr_request.h"
#include "tests/objects/gravix/sensor_frame_builder.h"
#include "tests/objects/sensing/object_rig.h"

namespace {

constexpr OID kRequester = 300;  // sends joint-gain requests
constexpr OID kReceiver = 310;   // receives relayed requests
constexpr OID kClient = 320;     // observes ControlE and ControlC
constexpr OID kRobot = 400;      // sends sensor frames
constexpr OID kKinex = 410;

const OSystemEvent kEvent(0, nullptr, 0);

struct GravixObject : ::testing::Test {
  qbxtest::SensingRig rig;

  void Boot(Gravixsensor& g) {
    ASSERT_EQ(g.DoInit(kEvent), 0);
    rig.ConnectObserver(g.UpdateData, kRobot);
    rig.ConnectObserver(g.UpdateKinex, kKinex);
    rig.ConnectObserver(g.JointGainObserver, kRequester);
    g.DoStart(kEvent);
  }
  void Request(Gravixsensor& g, const void* bytes, uint32_t size) {
    ONotifyMessage m = rig.Notification(kRequester, bytes, size);
    g.ReceiveJointGain(&m);
  }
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

TEST_F(GravixObject, RegistersItsSevenServicesInOrder) {
  Gravixsensor g;
  EXPECT_EQ(g.DoInit(kEvent), 0);
  EXPECT_EQ(rig.registered, (std::vector<std::string>{
                                "Gravix.ControlE.GravixsensorMessage.S",
                                "Gravix.ControlC.GravixsensorMessage.S",
                                "Gravix.UpdateData.OSensorFrameVectorData.O",
                                "Gravix.UpdateKinex.KinexMessage.O",
                                "Gravix.ControlKinex.KinexMessage.S",
                                "Gravix.JointGainControl.OVRRequest.O",
                                "Gravix.JointGainControl.OVRRequest.S"}));
  EXPECT_EQ(g.ControlE.ReadyEntry(), (OServiceEntry{100, 5}));
  EXPECT_EQ(g.ControlKinex.ReadyEntry(), (OServiceEntry{100, 11}));
  EXPECT_EQ(g.UpdateKinex.NotifyEntry(), (OServiceEntry{100, 13}));
  EXPECT_EQ(g.JointGainSubject.ReadyEntry(), (OServiceEntry{100, 17}));
}

TEST_F(GravixObject, RefusedRegistrationsAreLoggedAndInitGoesOn) {
  const struct {
    int refused;
    const char* lines;
  } cases[] = {
      {1, "[oid:00000064,prio:1] Error ! Palpix::DoInit\n[oid:00000064,prio:1] RegisterSubject failed. \n"},
      {2, "[oid:00000064,prio:1] Error ! Palpxi::DoInit\n[oid:00000064,prio:1] RegisterObserver failed. \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    qbxtest::SensingRig fresh;
    fresh.failRegistration = c.refused;
    Gravixsensor g;
    EXPECT_EQ(g.DoInit(kEvent), 0);
    EXPECT_EQ(fresh.kernel.console, c.lines);
    EXPECT_EQ(fresh.registered.size(), 7u);
  }
}

TEST_F(GravixObject, ASecondEventObserverIsWarnedAbout) {
  Gravixsensor g;
  Boot(g);
  g.ControlEvents(objcommCMD_ADD);
  EXPECT_EQ(rig.kernel.console, "");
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
  const size_t asserts = rig.ReadiesTo(kRequester).size();
  rig.AssertReady(g.JointGainSubject, kReceiver);
  g.ReadyJointGain();
  EXPECT_EQ(Relayed(), std::vector<int32_t>{8});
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
  g.DoStop(kEvent);
  EXPECT_EQ(rig.ReadiesTo(kRobot), (std::vector<int32_t>{objcommASSERT_READY, objcommDEASSERT_READY}));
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
    ONotifyMessage m = rig.Notification(kRobot, f.Bytes().data(), static_cast<uint32_t>(f.Bytes().size()));
    g.ReceiveSensor(&m);
    if (i == 30) {
      EXPECT_TRUE(rig.NotificationsTo(kClient).empty());
    }
  }
  EXPECT_EQ(rig.ReadiesTo(kRobot).size(), 33u);
  const auto n = rig.NotificationsTo(kClient);
  ASSERT_EQ(n.size(), 1u);
  ASSERT_EQ(n[0].size(), 1u);
  GravixsensorMessage m;
  ASSERT_EQ(n[0][0].size(), sizeof m);
  std::memcpy(&m, n[0][0].data(), sizeof m);
  EXPECT_EQ(m.frame, 100 + 4 * 31);
  EXPECT_EQ(m.code, kGravixNotClassified);
  EXPECT_FLOAT_EQ(m.acc[2], -1.0f);
}

TEST_F(GravixObject, AKinexMessageIsNotReadButReasserted) {
  Gravixsensor g;
  Boot(g);
  const uint8_t anything[4] = {};
  ONotifyMessage m = rig.Notification(kKinex, anything, sizeof anything);
  g.ReceiveUpdateKinex(&m);
  EXPECT_EQ(rig.ReadiesTo(kKinex), std::vector<int32_t>{objcommASSERT_READY});
}

}  // namespace
