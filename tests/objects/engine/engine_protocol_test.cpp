// The protocol every motion engine shares with Kinex, run over all four engines on the fake kernel:
// registration, the command handler's checks and log lines, and the result protocol with its
// pending status. What each engine does with a motion is in its own object test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "objects/gaitra/gait/gait_engine.h"
#include "objects/gaitra/gaitra.h"
#include "objects/postra/postra.h"
#include "objects/swayka/swayka.h"
#include "objects/trakta/trakta.h"
#include "tests/objects/engine/engine_rig.h"
#include "tests/support/allocation_guard.h"

namespace {

using namespace enginetest;
using motion_engine::Abort;
using motion_engine::Busy;

// A command block addressed to an engine: words from byte 0, then the block type word and the
// engine's name at the engine's offset.
std::vector<uint8_t> Block(std::vector<int32_t> words, size_t nameAt, const char* name) {
  std::vector<uint8_t> b(kCustomBlockSize, 0);
  std::memcpy(b.data(), words.data(), words.size() * sizeof(int32_t));
  std::memcpy(b.data() + nameAt - 4, &CustomBlockType, sizeof CustomBlockType);
  std::memcpy(b.data() + nameAt, name, std::strlen(name) + 1);
  return b;
}

// What differs between the engines in this protocol. A long motion runs until it is stopped (no
// sensor frame advances its time); a short one ends with its first vectors.
template <class E>
struct Engine;

template <>
struct Engine<GAITRA2_S> {
  static constexpr const char* kLongMotion = "oWalking";
  static constexpr const char* kShortMotion = "NToStand";  // plays to its end in 626 frames
  static constexpr const char* kUnknownNameLine = "  Motion Name is Unknown. [ oNoSuchMotion ]";
  static constexpr bool kOneBatch = true;
  static std::vector<uint8_t> LongBlock() { return Block({0x0100, 1000, 0}, 16, "GAITRA2_S"); }
  static void ResetStatics() {}
};

template <>
struct Engine<POSTRA> {
  static constexpr const char* kLongMotion = "NToSit";
  static constexpr const char* kShortMotion = "PSToStation";
  static constexpr const char* kUnknownNameLine = "  Motion Name is Unknown.";
  static constexpr bool kOneBatch = true;
  static std::vector<uint8_t> LongBlock() { return {}; }
  static void ResetStatics() {}
};

template <>
struct Engine<SWAYKA> {
  static constexpr const char* kLongMotion = "oSwinging";
  static constexpr const char* kShortMotion = "StayToSwing";
  static constexpr const char* kUnknownNameLine = "  Motion Name is Unknown.";
  static constexpr bool kOneBatch = false;
  static std::vector<uint8_t> LongBlock() { return Block({0, 1000, 1, 1}, 24, "SWAYKA"); }
  static void ResetStatics() { SWAYKA::registrationCount = 0; }
};

template <>
struct Engine<TRAKTA> {
  static constexpr const char* kLongMotion = "oMoving";
  static constexpr const char* kShortMotion = "NToStay";
  static constexpr const char* kUnknownNameLine = "  Motion Name is Unknown. oNoSuchMotion";
  static constexpr bool kOneBatch = false;
  static std::vector<uint8_t> LongBlock() { return Block({0, 5000, 0, 0, 0}, 24, "TRAKTA"); }
  static void ResetStatics() {
    TRAKTA::registrationCount = 0;
    for (int32_t& item : TRAKTA::jointItem) item = -1;
  }
};

// The engines' process-wide registration state starts afresh before each engine is made.
template <class E>
struct FreshStatics {
  FreshStatics() { Engine<E>::ResetStatics(); }
};

template <class E>
class EngineProtocolTest : public testing::Test, private FreshStatics<E>, public EngineRig<E> {
 protected:
  using Facts = Engine<E>;

  void Command(const char* name, int32_t type = StartMotionStart,
               const std::vector<uint8_t>& block = {}) {
    this->StartMotion(name, type, block.empty() ? nullptr : block.data());
  }
  void StartLongMotion() { Command(Facts::kLongMotion, StartMotionStart, Facts::LongBlock()); }
  // A StartMotion of the engine's short motion for its own body part, to send by hand.
  static KinexMessage ShortStart() {
    KinexMessage m;
    m.type = StartMotionStart;
    m.bodyMask = E::kBodyMask;
    std::snprintf(m.name, sizeof m.name, "%s", Facts::kShortMotion);
    return m;
  }

  // Plays the robot: hands every command vector back until nothing new comes. Returns the
  // results sent on the way.
  std::vector<KinexMessage> PlayOut() {
    std::vector<KinexMessage> results;
    for (int round = 0; round < 2000; ++round) {
      const auto sent = this->NotificationsTo(kEffectorObserver);
      const auto seen = this->Results();
      results.insert(results.end(), seen.begin(), seen.end());
      this->ClearSent();
      if (sent.empty()) break;
      std::vector<ORegionHandle> back;
      for (const Notification& n : sent) {
        back.insert(back.end(), n.handles.begin(), n.handles.end());
      }
      this->ReadyEffector(back);
    }
    return results;
  }

  static std::string Log(const std::string& line) { return "[oid:00000064,prio:1] " + line + "\n"; }
  // The engine's two lines of a command it drops or ends.
  static std::string CntrlLog(const char* detail) {
    return Log(E::kReceiveCntrlError) + Log(detail);
  }

  bool CntrlReadyAsserted() const {
    for (const auto& s : this->kernel.sent) {
      if (s.target != kStartMotionReady || s.bytes.size() < OReadyMessage::SizeFor(0)) continue;
      OReadyMessage m;
      std::memcpy(static_cast<void*>(&m), s.bytes.data(), OReadyMessage::SizeFor(0));
      if (m.type == objcommREADY && m.command == objcommASSERT_READY) return true;
    }
    return false;
  }

  void ExpectIdle() {
    EXPECT_EQ(this->engine->busy, Busy::kIdle);
    EXPECT_EQ(this->engine->abort, Abort::kNone);
    EXPECT_EQ(this->engine->pendingResult, motion_engine::kNoPendingResult);
  }
};

using Engines = testing::Types<GAITRA2_S, POSTRA, SWAYKA, TRAKTA>;
TYPED_TEST_SUITE(EngineProtocolTest, Engines);

TYPED_TEST(EngineProtocolTest, ConstructedIdleWithNothingPending) {
  EXPECT_EQ(this->engine->registered, 0);
  EXPECT_EQ(this->engine->started, 0);
  this->ExpectIdle();
  EXPECT_EQ(this->engine->echo.engineEntry, (OServiceEntry{-1, -1}));
}

// A service the manager refuses is logged with the engine's DoInit line and keeps no entry of its
// own, so nothing can connect to it; DoInit goes on and offers the services after it.
TYPED_TEST(EngineProtocolTest, ARefusedServiceIsLoggedAndTheOthersAreStillOffered) {
  using E = TypeParam;
  const std::string prefix = E::kServiceName;
  const std::vector<std::string> all = this->platform.services;
  const struct {
    std::string service;
    std::string detail;
    std::function<OServiceEntry(const E&)> refusedEntry;
    std::function<OServiceEntry(const E&)> nextEntry;
    OServiceEntry next;
  } cases[] = {
      {prefix + ".Results.KinexMessage.S",
       "  RegisterSubject failed. " + prefix + ".Results.KinexMessage.S",
       [](const E& e) { return e.Results.ReadyEntry(); },
       [](const E& e) { return e.Register.ReadyEntry(); },
       {100, E::kRegisterReady}},
      {prefix + ".Cntrl.KinexMessage.O",
       "  RegisterObserver failed. " + prefix + ".Cntrl.KinexMessage.O",
       [](const E& e) { return e.Cntrl.NotifyEntry(); },
       [](const E& e) { return e.Sensor.NotifyEntry(); },
       {100, E::kSensorNotify}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service);
    this->Release();  // ends the engine before, with what it says on its way out
    this->platform.services.clear();
    this->platform.refusedServices = {c.service};
    this->kernel.console.clear();
    this->Reset();
    EXPECT_EQ(this->kernel.console, this->Log(E::kDoInitError) + this->Log(c.detail));
    EXPECT_EQ(this->platform.services, all);
    EXPECT_EQ(c.refusedEntry(*this->engine), (OServiceEntry{-1, -1}));
    EXPECT_EQ(c.nextEntry(*this->engine), c.next);
  }
}

// An engine whose command vectors cannot be made would take commands and play nothing: its DoInit
// fails with the status, says why on its console in the line the run quotes, and offers no
// service, so nothing is connected to it.
TYPED_TEST(EngineProtocolTest, WithoutItsCommandVectorsDoInitFailsAndOffersNothing) {
  using E = TypeParam;
  this->Release();
  this->platform.services.clear();
  this->kernel.console.clear();
  this->kernel.newSharedStatus = 18;  // the kernel's "over its limit"
  this->engine = std::make_unique<E>();
  const OStatus status = this->engine->DoInit(Event());
  this->kernel.newSharedStatus = 0;
  EXPECT_EQ(status, oVECTOR_REGION_FAILED);
  EXPECT_EQ(this->kernel.console,
            this->Log("VELOR::NewCommandVectorData() : NewSharedMemoryRegion() error 18") +
                std::string(E::kServiceName) +
                ": cannot make the command vectors of its Effector (status 5)\n");
  EXPECT_EQ(this->platform.services, std::vector<std::string>{});
  EXPECT_EQ(this->engine->buffer[0].Region(), nullptr);
  EXPECT_EQ(this->engine->buffer[1].Region(), nullptr);
}

// Add and remove, in both message versions; other control commands leave registration alone.
TYPED_TEST(EngineProtocolTest, RegisterControlCommands) {
  const struct {
    int32_t command;
    int32_t before, after;
    // clang-format off
  } cases[] = {
      {objcommCMD_ADD_V10, 0, 1},     {objcommCMD_ADD, 0, 1},
      {objcommCMD_REMOVE_V10, 1, 0},  {objcommCMD_REMOVE, 1, 0},
      {objcommCMD_ADD_SELF, 0, 0},    {objcommCMD_REMOVE_SELF, 1, 1},
      {0, 1, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    this->engine->registered = c.before;
    EXPECT_EQ(this->engine->ControlRegister(c.command), 0);
    EXPECT_EQ(this->engine->registered, c.after);
  }
  EXPECT_TRUE(this->NotificationsTo(kRegisterMotion).empty());  // not started: nothing to send
}

TYPED_TEST(EngineProtocolTest, RegistrationWaitsForStartAndAReadyRegisterObserver) {
  using E = TypeParam;
  // Started, with no observer on Register: nothing to send to.
  EXPECT_EQ(this->engine->DoStart(Event()), oSUCCESS);
  EXPECT_TRUE(this->NotificationsTo(kRegisterMotion).empty());
  // The observer is added but not ready yet: still nothing.
  this->Connect(this->engine->Register, &E::ControlRegister, kRegisterMotion);
  EXPECT_EQ(this->engine->registered, 1);
  EXPECT_TRUE(this->NotificationsTo(kRegisterMotion).empty());
  // Its ready completes the pair: the first batch goes out in one notification.
  this->ReadyRegister();
  ASSERT_EQ(this->NotificationsTo(kRegisterMotion).size(), 1u);
  const std::vector<KinexMessage> rows = this->Records(kRegisterMotion);
  ASSERT_FALSE(rows.empty());
  for (const KinexMessage& m : rows) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.engineEntry, (OServiceEntry{100, E::kCntrlNotify}));
    EXPECT_EQ(m.bodyMask, E::kBodyMask);
    EXPECT_EQ(m.commandID, -1);
  }
  const int32_t last = Engine<TypeParam>::kOneBatch ? RegisterMotionLast : RegisterMotionEntry;
  EXPECT_EQ(rows.back().type, last);
  // After the last batch neither flag stays set, so registration is never repeated.
  const int32_t flags = Engine<TypeParam>::kOneBatch ? 0 : 1;
  EXPECT_EQ(this->engine->registered, flags);
  EXPECT_EQ(this->engine->started, flags);
}

TYPED_TEST(EngineProtocolTest, RegistrationWaitsForStart) {
  using E = TypeParam;
  this->Connect(this->engine->Register, &E::ControlRegister, kRegisterMotion);
  this->ReadyRegister();
  EXPECT_TRUE(this->NotificationsTo(kRegisterMotion).empty());
  EXPECT_EQ(this->engine->DoStart(Event()), oSUCCESS);
  EXPECT_EQ(this->NotificationsTo(kRegisterMotion).size(), 1u);
}

TYPED_TEST(EngineProtocolTest, NoRegistrationAfterTheObserverLeftOrTheEngineStopped) {
  using E = TypeParam;
  this->Connect(this->engine->Register, &E::ControlRegister, kRegisterMotion);
  EXPECT_EQ(this->engine->ControlRegister(objcommCMD_REMOVE), 0);
  EXPECT_EQ(this->engine->DoStart(Event()), oSUCCESS);
  this->engine->ReadyRegister();
  EXPECT_TRUE(this->NotificationsTo(kRegisterMotion).empty());

  EXPECT_EQ(this->engine->DoStop(Event()), oSUCCESS);
  EXPECT_EQ(this->engine->started, 0);
  this->Connect(this->engine->Register, &E::ControlRegister, kRegisterMotion);
  this->ReadyRegister();
  EXPECT_TRUE(this->NotificationsTo(kRegisterMotion).empty());
}

TYPED_TEST(EngineProtocolTest, StartWhileBusyIsRefusedAndChangesNothing) {
  this->Boot();
  this->StartLongMotion();
  ASSERT_EQ(this->engine->busy, Busy::kRunning);
  const KinexMessage before = this->engine->echo;
  this->ClearSent();
  this->kernel.console.clear();
  this->Command(Engine<TypeParam>::kShortMotion);
  EXPECT_EQ(this->kernel.console,
            this->CntrlLog("  Receive Move Command, but Never send Complete/Incomplete."));
  EXPECT_EQ(std::memcmp(&this->engine->echo, &before, sizeof before), 0);
  EXPECT_STREQ(this->engine->echo.name, Engine<TypeParam>::kLongMotion);
  EXPECT_EQ(this->engine->busy, Busy::kRunning);
  EXPECT_EQ(this->engine->abort, Abort::kNone);
  EXPECT_TRUE(this->Results().empty());
  EXPECT_TRUE(this->CntrlReadyAsserted());
}

TYPED_TEST(EngineProtocolTest, CommandForAnotherBodyPartIsDroppedWithoutAWord) {
  using E = TypeParam;
  this->Boot();
  KinexMessage m;
  m.type = StartMotionStart;
  m.bodyMask = E::kBodyMask == HeadMask ? LegsMask : HeadMask;
  std::snprintf(m.name, sizeof m.name, "%s", Engine<TypeParam>::kShortMotion);
  this->SendCntrl(&m, sizeof m);
  EXPECT_EQ(this->kernel.console, "");
  EXPECT_STREQ(this->engine->echo.name, "");
  this->ExpectIdle();
  EXPECT_TRUE(this->Results().empty());
  EXPECT_TRUE(this->CntrlReadyAsserted());
}

// A StartMotion that Kinex's subject did not send is refused by the runtime with its line; the
// engine neither acts on it nor answers it with a ready, and Kinex's next command runs as usual.
TYPED_TEST(EngineProtocolTest, CommandFromAnotherObjectIsRefusedAndNotAnswered) {
  this->Boot();
  const KinexMessage forged = this->ShortStart();
  ONotifyMessage m = this->Notify(kStartMotionReady, &forged, sizeof forged);
  this->kernel.sender = OServiceEntry{999, -1};
  this->engine->ReceiveCntrl(&m);
  EXPECT_EQ(this->kernel.console,
            "Error ! OObserver(OID:0x64 ,Sel:11)::NotifyHandler()\n"
            "\tSender (OID:0x3e7 ,Sel:4294967295) is not the subject (OID:0x190 ,Sel:7)\n");
  EXPECT_TRUE(this->kernel.sent.empty());  // no ready, no vector, no result
  EXPECT_STREQ(this->engine->echo.name, "");
  this->ExpectIdle();

  this->kernel.console.clear();
  this->Command(Engine<TypeParam>::kShortMotion);
  const std::vector<KinexMessage> results = this->PlayOut();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_EQ(this->kernel.console, "");
}

TYPED_TEST(EngineProtocolTest, TooShortCommandIsLoggedAndDropped) {
  this->Boot();
  const KinexMessage m = this->ShortStart();
  this->SendCntrl(&m, sizeof m - 1);
  EXPECT_EQ(this->kernel.console, this->CntrlLog("  KinexMessage is too short."));
  EXPECT_STREQ(this->engine->echo.name, "");
  this->ExpectIdle();
  EXPECT_TRUE(this->Results().empty());
  EXPECT_TRUE(this->CntrlReadyAsserted());
}

TYPED_TEST(EngineProtocolTest, UnknownTypeOrNameEndsIncomplete) {
  const struct {
    const char* name;
    int32_t type;
    const char* line;
  } cases[] = {
      {Engine<TypeParam>::kShortMotion, 0x02019999, "  KinexMessage is Unknown."},
      {"oNoSuchMotion", StartMotionStart, Engine<TypeParam>::kUnknownNameLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    this->Reset();
    this->Boot();
    this->kernel.console.clear();
    this->Command(c.name, c.type);
    EXPECT_EQ(this->kernel.console, this->CntrlLog(c.line));
    EXPECT_TRUE(this->CntrlReadyAsserted());
    const std::vector<KinexMessage> results = this->PlayOut();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
    EXPECT_STREQ(results[0].name, c.name);
    this->ExpectIdle();
  }
}

TYPED_TEST(EngineProtocolTest, ResultIsHeldUntilResultsIsReadyAndBlocksNewCommands) {
  this->Boot();
  const char* motion = Engine<TypeParam>::kShortMotion;
  this->Command(motion);
  ASSERT_EQ(this->PlayOut().size(), 1u);  // Kinex has not asserted ready on Results since

  this->Command(motion);
  EXPECT_TRUE(this->PlayOut().empty());
  EXPECT_EQ(this->engine->pendingResult, motion_engine::kResultComplete);
  EXPECT_EQ(this->engine->busy, Busy::kCompleteDue);
  this->kernel.console.clear();
  this->Command("oNoSuchMotion");
  EXPECT_EQ(this->kernel.console,
            this->CntrlLog("  Receive Move Command, but Never send Complete/Incomplete."));
  EXPECT_STREQ(this->engine->echo.name, motion);

  this->ReadyResults();
  std::vector<KinexMessage> results = this->Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusComplete);
  EXPECT_STREQ(results[0].name, motion);
  this->ExpectIdle();

  // An Incomplete result waits the same way, its abort kept until it is out.
  this->ClearSent();
  this->Command("oNoSuchMotion");
  EXPECT_TRUE(this->PlayOut().empty());
  EXPECT_EQ(this->engine->pendingResult, motion_engine::kResultIncomplete);
  EXPECT_NE(this->engine->abort, Abort::kNone);
  this->ReadyResults();
  results = this->Results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
  this->ExpectIdle();
}

TYPED_TEST(EngineProtocolTest, EmergencyStopEndsARunningMotionIncomplete) {
  this->Boot();
  // Idle: nothing to stop.
  this->Command(Engine<TypeParam>::kLongMotion, StartMotionEStop);
  EXPECT_TRUE(this->PlayOut().empty());
  EXPECT_EQ(this->kernel.console, "");
  this->ExpectIdle();

  this->StartLongMotion();
  this->Command(Engine<TypeParam>::kLongMotion, StartMotionEStop);
  const std::vector<KinexMessage> results = this->PlayOut();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].type, ReturnStatusIncomplete);
  EXPECT_STREQ(results[0].name, Engine<TypeParam>::kLongMotion);
  EXPECT_EQ(this->kernel.console, "");
  this->ExpectIdle();
  // The stopped motion sends no more vectors.
  this->ReadyEffector();
  EXPECT_TRUE(this->NotificationsTo(kEffectorObserver).empty());
}

TYPED_TEST(EngineProtocolTest, ResultCarriesTheCommand) {
  using E = TypeParam;
  this->Boot();
  this->Command(Engine<TypeParam>::kShortMotion);
  const std::vector<KinexMessage> results = this->PlayOut();
  ASSERT_EQ(results.size(), 1u);
  const KinexMessage& r = results[0];
  EXPECT_EQ(r.type, ReturnStatusComplete);
  // The entry the command came with; SWAYKA's results name none.
  const OServiceEntry named =
      std::is_same_v<E, SWAYKA> ? OServiceEntry{-1, -1} : OServiceEntry{100, E::kCntrlNotify};
  EXPECT_EQ(r.engineEntry, named);
  EXPECT_EQ(r.bodyMask, E::kBodyMask);
  EXPECT_STREQ(r.name, Engine<TypeParam>::kShortMotion);
  EXPECT_STREQ(r.fromPosture, "oFrom");
  EXPECT_STREQ(r.toPosture, "oTo");
  EXPECT_EQ(r.commandID, -1);
}

// The guard counts every allocation of the code under test (a nested guard those of its own scope
// alone), and none of what the fake kernel records of a call.
TEST(AllocationGuard, CountsTheCodesAllocationsAndNotTheFakeKernelsRecords) {
  EngineRig<SWAYKA> rig;
  const qbxtest::AllocationGuard outer;
  {
    const qbxtest::AllocationGuard inner;
    // Called by name: a compiler may leave out the allocation of a new-expression, not these.
    void* a = ::operator new(16);
    void* b = ::operator new[](32);
    ::operator delete(a);
    ::operator delete[](b);
    EXPECT_EQ(inner.Count(), 2);
  }
  const std::vector<uint8_t> bytes(64, 0);
  const long before = outer.Count();
  EXPECT_EQ(Send(OServiceEntry{7, 4}, bytes.data(), bytes.size()), 0);
  EXPECT_EQ(outer.Count(), before);
  EXPECT_EQ(rig.kernel.sent.size(), 1u);
  EXPECT_EQ(before, 1);
}

// A steady frame of a running motion - the robot hands a command vector back, the engine refills
// it and sends it again - allocates nothing: a motion runs for minutes on the robot's fixed heap.
TYPED_TEST(EngineProtocolTest, ASteadyFrameAllocatesNothing) {
  this->Boot();
  this->StartLongMotion();
  constexpr int kSettling = 4;  // what a motion sets up as it starts is not per frame
  for (int frame = 0; frame < kSettling + 16; ++frame) {
    std::vector<ORegionHandle> back;
    for (const Notification& n : this->NotificationsTo(kEffectorObserver)) {
      back.insert(back.end(), n.handles.begin(), n.handles.end());
    }
    this->ClearSent();
    ASSERT_FALSE(back.empty()) << "frame " << frame;
    const OReadyMessage m = this->ReadyFrom(kEffectorObserver, back);
    const qbxtest::AllocationGuard guard;
    (void)this->engine->Effector.ReadyHandler(m);
    this->engine->ReadyEffector();
    if (frame >= kSettling) {
      EXPECT_EQ(guard.Count(), 0) << "frame " << frame;
    }
  }
  EXPECT_EQ(this->kernel.console, "");
}

}  // namespace
