// The hostile acts on the simulated robot: timer-messages for hostile_object, the engine and the
// observer for hostile_robot (whose entries they need):
//   timer-messages:PEER:SEL:N  sends PEER's entry SEL N platform timer messages in one invocation,
//                       each one tick (8 ms) later than the one before, as if the kernel's timer
//                       had fired N times; prints "timer messages: N sent, then status S"
//   race-engine         an engine ("Hostile.Effector.OCommandVectorData.S") that sends one command
//                       vector of one frame (50000) for joint j1 of leg r2 every 8 ms, while a
//                       thread of its own flips the vector's count of items in use, the item's
//                       frame count and its data offset between what they should be and what lies
//                       past the region, for as long as the object runs
//   hoard-sensor        an observer ("Hostile.Sensor.OSensorFrameVectorData.O") that asserts ready
//                       after every sensor frame without handing the frame's region back, so that
//                       it keeps every sensor frame vector the robot sends it
#include "host/testobjects/hostile/robot_acts.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "host/loader/loader.h"
#include "runtime/comm/messages.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "runtime/kernel/kernel_calls.h"
#include "runtime/libc/console_stream.h"
#include "runtime/proxies/service_manager_proxy.h"
#include "runtime/shm/rc_region.h"
#include "services/vectors/data_vectors.h"
#include "services/vectors/vector_layout.h"

namespace hostile {

namespace {

constexpr uint64_t kTickUs = 8000;
constexpr int32_t kLegJoint = 0x1008;  // PRM:/r2/c1-Joint2:j1 on either model

bool Named(const std::vector<std::string>& arguments, const char* act) {
  for (const std::string& a : arguments)
    if (a == act) return true;
  return false;
}

// The racing engine: its subject, its one vector and the thread that rewrites it.
struct Engine {
  OSubject effector;
  RCRegion* vector = nullptr;
  std::atomic<bool> racing{false};
  std::thread writer;
};

Engine& TheEngine() {
  static Engine* engine = new Engine;  // lives as long as the process; its thread never stops
  return *engine;
}

OObserver& Hoarder() {
  static OObserver* observer = new OObserver;
  return *observer;
}

OID self = -1;

// One item for a leg joint, one frame at the item's own data.
void FillVector(void* base) {
  vec::Header(base)->numItemsInUse = 1;
  VectorItemInfo* info = vec::ItemInfo(base, 0);
  info->dataType = vec::kCommandDataTypeJoint;
  info->primitiveID = kLegJoint;
  info->numFrames = 1;
  vec::ItemFrames<OCommandFrame>(base, *info)[0] = {50000, 0};
}

// Flips, without end, the words the robot checks between what they are and what lies past the
// region: more items in use than the item table holds, 16 frames, data at the region's last 8
// bytes. Each state stands for a few hundred loads, so that the robot sees both whole as well as
// the one changing into the other.
void Race(void* base, uint32_t regionSize) {
  VectorItemInfo* info = vec::ItemInfo(base, 0);
  const uint32_t offset = info->dataOffset;
  auto put = [](auto* word, uint32_t value) {
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(word))
        .store(value, std::memory_order_relaxed);
  };
  std::atomic<uint32_t> pause{0};
  auto hold = [&] {
    for (int i = 0; i < 256; ++i) pause.fetch_add(1, std::memory_order_relaxed);
  };
  for (;;) {
    put(&vec::Header(base)->numItemsInUse, 1);
    put(&info->numFrames, 1);
    put(&info->dataOffset, offset);
    hold();
    put(&vec::Header(base)->numItemsInUse, 0x7fffffff);
    put(&info->numFrames, 16);
    put(&info->dataOffset, regionSize - 8);
    hold();
  }
}

}  // namespace

void InitRobotActs(OID object, const std::vector<std::string>& arguments) {
  self = object;
  OServiceManagerProxy services;
  if (Named(arguments, "race-engine")) {
    Engine& e = TheEngine();
    MemoryRegionID id = 0;
    void* base = nullptr;
    if (VELOR::NewCommandVectorData(1, &id, &base) != oSUCCESS) {
      ConsolePrintf("race-engine: no command vector\n");
      return;
    }
    FillVector(base);
    e.vector = new RCRegion(id, 0, base, vec::Header(base)->regionSize);
    // Set in Init, before any connection exists: it cannot be refused.
    (void)e.effector.SetReadyEntry({self, kSelEngineReady});
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)services.RegisterServiceEntry({self, kSelEngineControl},
                                        "Hostile.Effector.OCommandVectorData.S");
  }
  if (Named(arguments, "hoard-sensor")) {
    // Set in Init, before any connection exists: it cannot be refused.
    (void)Hoarder().SetNotifyEntry({self, kSelSensorNotify});
    // A service that cannot be registered is never connected, which is what the run then shows.
    (void)services.RegisterServiceEntry({self, kSelSensorConnect},
                                        "Hostile.Sensor.OSensorFrameVectorData.O");
  }
}

void SendTimerMessages(const Words& words) {
  OServiceEntry peer{-1, -1};
  (void)Find(words[1].c_str(), &peer);
  peer.selector = std::stoi(words[2]);
  const int count = std::stoi(words[3]);
  uint64_t now = 0;
  // The loader answers the clock itself: it cannot fail within an invocation.
  (void)HostNow(&now);
  int sent = 0;
  OStatus status = oSUCCESS;
  for (; sent < count; ++sent) {
    TimerMessage timer{now + kTickUs * static_cast<uint64_t>(sent + 1)};
    if ((status = Send(peer, &timer, sizeof timer)) != oSUCCESS) break;
  }
  ConsolePrintf("timer messages: %d sent, then status %d\n", sent, status);
}

void StartRacingEngine(const Words&) {
  Engine& e = TheEngine();
  if (e.vector == nullptr || e.racing.exchange(true)) return;
  e.writer = std::thread(Race, e.vector->Base(), static_cast<uint32_t>(e.vector->Size()));
  e.writer.detach();
  uint64_t now = 0;
  // The loader answers the clock itself: it cannot fail within an invocation.
  (void)HostNow(&now);
  // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
  (void)HostSetTimer(now + kTickUs, kSelEngineTimer);
}

void StartHoarding(const Words&) { SendReadyBestEffort(Hoarder(), objcommASSERT_READY); }

void EngineControl(void* message) {
  // The handler answers the message itself, or prints why it could not.
  (void)TheEngine().effector.ControlHandler(*static_cast<OControlMessage*>(message), 0,
                                            host::loader::InvocationSize());
}

void EngineReady(void* message) {
  // A ready the subject refuses changes nothing here: the next timer sends again.
  (void)TheEngine().effector.ReadyHandler(*static_cast<OReadyMessage*>(message),
                                          host::loader::InvocationSize());
}

// Every tick the vector goes again to a robot that handed it back, racing writer and all.
void EngineTimer(void* message) {
  Engine& e = TheEngine();
  if (e.effector.IsAllReady() && e.vector->NumberOfReference() == 1) {
    // A refused vector comes back with a ready; a failed send prints its own lines.
    (void)e.effector.SetData(e.vector);
    (void)e.effector.NotifyObservers();
  }
  TimerMessage timer;
  std::memcpy(&timer, message, sizeof timer);
  // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
  (void)HostSetTimer(timer.timeUs + kTickUs, kSelEngineTimer);
}

void SensorConnect(void* message) {
  // The handler answers the message itself, or prints why it could not.
  (void)Hoarder().ConnectHandler(*static_cast<OConnectMessage*>(message), 0,
                                 host::loader::InvocationSize());
}

// Takes the frame and asks for the next one with a ready that hands nothing back.
void SensorNotify(void* message) {
  ONotifyEvent event;
  if (Hoarder().NotifyHandler(*static_cast<ONotifyMessage*>(message), &event,
                              host::loader::InvocationSize()) != oSUCCESS)
    return;
  OReadyMessage ready;
  ready.command = objcommASSERT_READY;
  ready.observer = {self, kSelSensorNotify};
  ready.numOfHandles = 0;
  // A robot that has gone takes no more readies.
  (void)Send(event.SenderID(), &ready, ready.GetSizeOfMessage());
}

}  // namespace hostile
