// POSTRA as one object on the fake kernel: the test plays Kinex, the virtual robot and the service
// manager message by message and reads what POSTRA sends.
#include "objects/postra/postra.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "objects/postra/key_frame_motion.h"
#include "runtime/comm/messages.h"
#include "services/vectors/vector_layout.h"
#include "tests/objects/gaitra/engine/fake_platform.h"

namespace {

using qbxtest::FakeKernel;
using qbxtest::FakePlatform;

// One fake kernel for the whole program: the shared-memory allocator keeps the regions it made.
FakeKernel& Kernel() {
  static auto* kernel = new FakeKernel();
  FakeKernel& k = *kernel;
  k.self = 100;
  k.sender = {-1, -1};
  k.names.clear();
  k.onCall = nullptr;
  k.onReceive = nullptr;
  k.sent.clear();
  k.calls.clear();
  k.replies.clear();
  k.console.clear();
  k.log.clear();
  return k;
}

constexpr OServiceEntry kServiceManager{FakePlatform::kServiceManager, 0};
// Kinex's end points.
constexpr OServiceEntry kStartMotionControl{400, 4};
constexpr OServiceEntry kStartMotionReady{400, 7};
constexpr OServiceEntry kRegisterMotion{400, 14};
constexpr OServiceEntry kReturnStatus{400, 15};
// The virtual robot's end points.
constexpr OServiceEntry kEffectorObserver{FakePlatform::kOid, 20};
constexpr OServiceEntry kSensorControl{FakePlatform::kOid, 30};
constexpr OServiceEntry kSensorReady{FakePlatform::kOid, 31};

constexpr OServiceEntry kPostraCntrl{100, POSTRA::kCntrlNotify};

OSystemEvent Event() { return OSystemEvent(0, nullptr, 0); }

struct Notification {
  OServiceEntry target;
  std::vector<ORegionHandle> handles;
  std::vector<const uint8_t*> data;
};

class PostraObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    postra = std::make_unique<POSTRA>();
    postra->DoInit(Event());
  }

  // ---- the subjects' side: observers connect and assert ready as the entries would run ----
  void Connect(OSubject& s, int (POSTRA::*control)(int32_t), OServiceEntry observer) {
    kernel.sender = observer;
    OControlMessage m;
    m.command = objcommCMD_ADD;
    m.observer = observer;
    const int result = (postra.get()->*control)(m.command);
    s.ControlHandler(m, static_cast<unsigned long>(result));
  }
  void Ready(OSubject& s, void (POSTRA::*ready)(), OServiceEntry observer,
             const std::vector<ORegionHandle>& handles = {}) {
    kernel.sender = observer;
    OReadyMessage m;
    m.command = objcommASSERT_READY;
    m.observer = observer;
    m.numOfHandles = static_cast<uint32_t>(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) m.handles[i] = handles[i];
    s.ReadyHandler(m);
    (postra.get()->*ready)();
  }
  void ReadyEffector(const std::vector<ORegionHandle>& handles = {}) {
    Ready(postra->Effector, &POSTRA::ReadyEffector, kEffectorObserver, handles);
  }
  void ReadyResults() { Ready(postra->Results, &POSTRA::ReadyResults, kReturnStatus); }

  // ---- the observers' side: the service manager connects them to their subjects ----
  void ConnectObserver(OObserver& o, OServiceEntry control, OServiceEntry ready) {
    kernel.sender = kServiceManager;
    kernel.onReceive = [ready](RBoxID, void* buffer, size_t size, uint32_t* received) {
      OControlReplyMessage reply;
      reply.status = 0;
      reply.readyEntry = ready;
      reply.version = objcommVERSION22;
      std::memcpy(buffer, &reply, std::min(size, sizeof reply));
      if (received != nullptr) *received = sizeof reply;
      return 0;
    };
    OConnectMessage m;
    m.subject = control;
    o.ConnectHandler(m, 0);
  }

  // Starts POSTRA with Kinex and the robot connected and ready, as after boot.
  void Boot() {
    Connect(postra->Effector, &POSTRA::ControlEffector, kEffectorObserver);
    Connect(postra->Results, &POSTRA::ControlResults, kReturnStatus);
    Connect(postra->Register, &POSTRA::ControlRegister, kRegisterMotion);
    ConnectObserver(postra->Cntrl, kStartMotionControl, kStartMotionReady);
    ConnectObserver(postra->Sensor, kSensorControl, kSensorReady);
    postra->DoStart(Event());
    ReadyResults();
    kernel.sent.clear();
  }

  // Kinex sends one StartMotion record (or any bytes) to Cntrl.
  void SendCntrl(const void* bytes, size_t size) {
    const MemoryRegionID id = kernel.MakeForeignRegion(size);
    std::memcpy(kernel.RegionBase(id), bytes, size);
    ONotifyMessage m;
    m.subject = kStartMotionReady;
    m.numOfData = 1;
    m.numOfNotify = 1;
    m.items[0] = ONotifyItem{++handle, id, 0, static_cast<uint32_t>(size)};
    kernel.sender = kStartMotionReady;
    postra->ReceiveCntrl(&m);
  }
  void StartMotion(const char* name, int32_t type = StartMotionStart, int32_t mask = WholeBodyMask) {
    KinexMessage m;
    m.engineEntry = kPostraCntrl;
    m.type = type;
    m.bodyMask = mask;
    std::snprintf(m.name, sizeof m.name, "%s", name);
    std::snprintf(m.fromPosture, sizeof m.fromPosture, "%s", "oNeutral");
    std::snprintf(m.toPosture, sizeof m.toPosture, "%s", "oSitting");
    SendCntrl(&m, sizeof m);
  }

  // The robot sends one sensor frame: item i reads 100 * i + offset, the accelerations a, b, c.
  void SendSensorFrame(int32_t frame, int32_t a, int32_t b, int32_t c, int32_t offset = 0) {
    const uint32_t n = 31;
    const MemoryRegionID id = kernel.MakeForeignRegion(vec::SensorFrameVectorSize(n));
    uint8_t* base = static_cast<uint8_t*>(kernel.RegionBase(id));
    VectorDataHeader* h = vec::Header(base);
    h->type = vec::kTypeSensorFrame;
    h->infoOffset = vec::kHeaderSize;
    h->infoSize = vec::kItemInfoSize;
    h->numItems = n;
    for (uint32_t i = 0; i < n; ++i) {
      VectorItemInfo* info = vec::ItemInfo(base, static_cast<int>(i));
      info->frameNumber = frame;
      info->numFrames = 4;
      info->dataOffset = vec::SensorDataOffset(n, i);
      int32_t value = static_cast<int32_t>(100 * i) + offset;
      if (i == 28) value = a;
      if (i == 29) value = b;
      if (i == 30) value = c;
      std::memcpy(base + info->dataOffset, &value, sizeof value);
    }
    ONotifyMessage m;
    m.subject = kSensorReady;
    m.numOfData = 1;
    m.numOfNotify = 1;
    m.items[0] = ONotifyItem{++handle, id, 0, vec::SensorFrameVectorSize(n)};
    kernel.sender = kSensorReady;
    postra->ReceiveSensor(&m);
  }

  // Notify messages POSTRA sent to one observer since the last clear.
  std::vector<Notification> NotificationsTo(OServiceEntry target) {
    std::vector<Notification> out;
    for (const auto& s : kernel.sent) {
      if (s.target != target || s.bytes.size() < 16) continue;
      ONotifyMessage m;
      std::memcpy(&m, s.bytes.data(), std::min(s.bytes.size(), sizeof m));
      if (m.type != objcommNOTIFY) continue;
      Notification n{target, {}, {}};
      for (int i = 0; i < m.numOfData; ++i) {
        n.handles.push_back(m.items[i].handle);
        n.data.push_back(static_cast<const uint8_t*>(kernel.RegionBase(m.items[i].memID)) +
                         m.items[i].offset);
      }
      out.push_back(n);
    }
    return out;
  }
  std::vector<KinexMessage> Results() {
    std::vector<KinexMessage> out;
    for (const Notification& n : NotificationsTo(kReturnStatus)) {
      for (const uint8_t* d : n.data) out.push_back(*reinterpret_cast<const KinexMessage*>(d));
    }
    return out;
  }

  // Plays the robot: returns every command vector it was sent and asserts ready again, until
  // nothing new comes. Collects each vector's 18 joint values and frame count.
  struct Played {
    std::vector<std::vector<int32_t>> frames;
    std::vector<int32_t> counts;
  };
  Played PlayEffector(int limit = 2000) {
    Played played;
    std::vector<ORegionHandle> back;
    for (int round = 0; round < limit; ++round) {
      const auto sent = NotificationsTo(kEffectorObserver);
      kernel.sent.clear();
      if (sent.empty() && round > 0) break;
      back.clear();
      for (const Notification& n : sent) {
        for (size_t i = 0; i < n.data.size(); ++i) {
          back.push_back(n.handles[i]);
          const uint8_t* base = n.data[i];
          const int32_t count = vec::ItemInfo(base, 0)->numFrames;
          played.counts.push_back(count);
          if (count == 0) continue;
          std::vector<int32_t> f;
          for (int j = 0; j < postra::kNumJoints; ++j) {
            const VectorItemInfo* info = vec::ItemInfo(base, j);
            int32_t v;
            std::memcpy(&v, base + info->dataOffset, sizeof v);
            f.push_back(v);
          }
          played.frames.push_back(f);
        }
      }
      ReadyEffector(back);
      lastResults_ = Results().empty() ? lastResults_ : Results();
    }
    return played;
  }

  FakeKernel& kernel = Kernel();
  FakePlatform platform{kernel};
  std::unique_ptr<POSTRA> postra;
  ORegionHandle handle = 0;
  std::vector<KinexMessage> lastResults_;
};

TEST_F(PostraObjectTest, RegistersItsSixMotionsInOneBatch) {
  EXPECT_EQ(platform.services,
            (std::vector<std::string>{"POSTRA.Effector.OCommandVectorData.S",
                                      "POSTRA.Results.KinexMessage.S",
                                      "POSTRA.Register.KinexMessage.S", "POSTRA.Cntrl.KinexMessage.O",
                                      "POSTRA.Sensor.OSensorFrameVectorData.O"}));
  Connect(postra->Register, &POSTRA::ControlRegister, kRegisterMotion);
  postra->DoStart(Event());
  EXPECT_TRUE(NotificationsTo(kRegisterMotion).empty());  // not ready yet
  Ready(postra->Register, &POSTRA::ReadyRegister, kRegisterMotion);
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
  kernel.sent.clear();
  Ready(postra->Register, &POSTRA::ReadyRegister, kRegisterMotion, sent[0].handles);
  EXPECT_TRUE(NotificationsTo(kRegisterMotion).empty());
  EXPECT_EQ(postra->registered, 0);
  EXPECT_EQ(postra->started, 0);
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
  kernel.sent.clear();
  ReadyEffector();
  ASSERT_EQ(NotificationsTo(kEffectorObserver).size(), 1u);
  const uint8_t* base = sent[0].data[0];
  EXPECT_EQ(vec::ItemInfo(base, 0)->numFrames, 1);
  int32_t v;
  std::memcpy(&v, base + vec::ItemInfo(base, 6)->dataOffset, sizeof v);
  EXPECT_EQ(v, 1600);  // joint 6 is item 16 on a QBX-110
  EXPECT_EQ(platform.GainRequests().size(), 36u);  // only the resets at opening
  int32_t word0;
  std::memcpy(&word0, postra->echo.customBlock, sizeof word0);
  EXPECT_EQ(word0, 1004 + 3 + 1 + 1);
  kernel.sent.clear();
  SendSensorFrame(1008, 0, 0, -9800000);  // only once
  EXPECT_TRUE(NotificationsTo(kEffectorObserver).empty());
}

TEST_F(PostraObjectTest, NToSitRunsToItsResultWithTheLastFrameNumber) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);
  ReadyEffector();
  platform.controls.clear();
  StartMotion("NToSit");
  EXPECT_EQ(postra->busy, 1);
  const Played played = PlayEffector();
  ASSERT_EQ(played.frames.size(), 902u);
  const postra::KeyFrameTables t;
  EXPECT_EQ(played.frames[0][0], postra::Interpolate(0, 436332, 8.0 / 3600));
  EXPECT_EQ(played.frames.back(), std::vector<int32_t>(t.poseTable[1].angle, t.poseTable[1].angle + 18));
  // The motion's first frame sends every joint's gains (zero), whatever the mirror held.
  const auto gains = platform.GainRequests();
  ASSERT_GE(gains.size(), 18u);
  EXPECT_EQ(gains[0], (std::vector<int>{1001, 0, 0, 0, 14, 2, 15}));
  const auto results = lastResults_;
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
  EXPECT_EQ(postra->busy, 0);
}

TEST_F(PostraObjectTest, RefusedStartChangesNothingOfTheRunningMotion) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);
  ReadyEffector();
  StartMotion("NToSit");
  // A few frames in, the measured pose changes and a second command arrives.
  const auto first = NotificationsTo(kEffectorObserver);
  ASSERT_EQ(first.size(), 1u);
  kernel.sent.clear();
  ReadyEffector(first[0].handles);
  const int32_t elapsed = postra->motion.elapsed;
  ASSERT_EQ(elapsed, 32);
  SendSensorFrame(1004, 0, 0, -9800000, 7);
  StartMotion("NToFD");
  EXPECT_NE(kernel.console.find("Receive Move Command, but Never send Complete/Incomplete."),
            std::string::npos);
  EXPECT_STREQ(postra->echo.name, "NToSit");
  EXPECT_EQ(postra->echo.toParam[0], 558505);
  EXPECT_EQ(postra->motion.elapsed, elapsed);
  EXPECT_EQ(postra->motion.currentPose.angle[6], 1600);
  EXPECT_EQ(postra->motion.currentPose.duration, 1000u);
}

TEST_F(PostraObjectTest, EmergencyStopEndsIncompleteAtOnce) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);
  ReadyEffector();
  StartMotion("NToSit", StartMotionEStop);  // idle: nothing happens
  EXPECT_TRUE(Results().empty());
  EXPECT_EQ(postra->abort, 0);
  StartMotion("NToSit");
  kernel.sent.clear();
  StartMotion("NToSit", StartMotionStop);  // a posture motion is never cut short
  EXPECT_EQ(postra->busy, 1);
  StartMotion("NToSit", StartMotionEStop);
  const auto results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
  EXPECT_EQ(postra->busy, 0);
  kernel.sent.clear();
  ReadyEffector();
  EXPECT_TRUE(NotificationsTo(kEffectorObserver).empty());
}

TEST_F(PostraObjectTest, BadCommands) {
  struct Case {
    const char* what;
    const char* name;
    int32_t type;
    int32_t mask;
    size_t size;
    std::vector<std::string> log;  // the two lines, or none
    bool incomplete;
  };
  const Case cases[] = {
      {"unknown name", "NToJump", StartMotionStart, WholeBodyMask, sizeof(KinexMessage),
       {" ---- Error! POSTRA::ReceiveCntrl()", "  Motion Name is Unknown."}, true},
      {"unknown type", "NToSit", 0x02010009, WholeBodyMask, sizeof(KinexMessage),
       {" ---- Error! POSTRA::ReceiveCntrl()", "  KinexMessage is Unknown."}, true},
      {"name with a longer tail", "NToSitX", StartMotionStart, WholeBodyMask, sizeof(KinexMessage),
       {" ---- Error! POSTRA::ReceiveCntrl()", "  Motion Name is Unknown."}, true},
      {"another body part", "NToSit", StartMotionStart, LegsMask, sizeof(KinexMessage), {}, false},
      {"short record", "NToSit", StartMotionStart, WholeBodyMask, sizeof(KinexMessage) - 1,
       {" ---- Error! POSTRA::ReceiveCntrl()", "  KinexMessage is too short."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Boot();
    KinexMessage m;
    m.engineEntry = kPostraCntrl;
    m.type = c.type;
    m.bodyMask = c.mask;
    std::snprintf(m.name, sizeof m.name, "%s", c.name);
    kernel.console.clear();
    SendCntrl(&m, c.size);
    std::string expected;
    for (const std::string& line : c.log) expected += "[oid:00000064,prio:1] " + line + "\n";
    EXPECT_EQ(kernel.console, expected);
    const auto results = Results();
    ASSERT_EQ(results.size(), c.incomplete ? 1u : 0u);
    if (c.incomplete) {
      EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
    }
    EXPECT_EQ(postra->busy, 0);
    EXPECT_EQ(postra->abort, 0);
    // Cntrl asserted ready again in every case.
    bool readySent = false;
    for (const auto& s : kernel.sent) readySent |= s.target == kStartMotionReady;
    EXPECT_TRUE(readySent);
  }
}

TEST_F(PostraObjectTest, ResultWaitsForResultsToBeReady) {
  Boot();
  SendSensorFrame(1000, 0, 0, -9800000);
  ReadyEffector();
  StartMotion("PSToStation");  // one frame: the result goes out at once
  ASSERT_EQ(Results().size(), 1u);
  const auto sent = NotificationsTo(kEffectorObserver);
  ASSERT_EQ(sent.size(), 1u);
  kernel.sent.clear();
  ReadyEffector(sent[0].handles);
  // Kinex has not asserted ready on Results again: the next result is held.
  StartMotion("PSToStation");
  EXPECT_TRUE(Results().empty());
  EXPECT_EQ(postra->pendingResult, 1);
  EXPECT_EQ(postra->busy, -1);
  StartMotion("NToSit");  // refused while the result is due
  EXPECT_STREQ(postra->echo.name, "PSToStation");
  kernel.sent.clear();
  ReadyResults();
  const auto results = Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_STREQ(results[0].name, "PSToStation");
  EXPECT_EQ(postra->pendingResult, -1);
  EXPECT_EQ(postra->busy, 0);
}

TEST_F(PostraObjectTest, UnreadableDesignIsLoggedAndReturned) {
  platform.designStatus = 6;
  kernel.console.clear();
  POSTRA other;
  EXPECT_EQ(other.DoInit(Event()), 6);
  EXPECT_NE(kernel.console.find("RobotDesign::DoStart() : VELOR::GetRobotDesign() FAILED 6"),
            std::string::npos);
  EXPECT_EQ(other.model, 0);
}

}  // namespace
