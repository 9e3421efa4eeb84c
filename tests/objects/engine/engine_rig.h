// A rig that plays Kinex, the virtual robot and the service manager around one motion engine
// object on the fake kernel, message by message, and reads back what the engine sends. Used by the
// engines' object tests and their frame benchmarks (POSTRA's rig builds on it).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "objects/kinex/kinex_message.h"
#include "runtime/comm/messages.h"
#include "runtime/comm/oobserver.h"
#include "runtime/comm/osubject.h"
#include "services/vectors/vector_layout.h"
#include "tests/objects/engine/fake_platform.h"
#include "tests/support/observers_gone.h"

namespace enginetest {

using qbxtest::FakeKernel;
using qbxtest::FakePlatform;

// One fake kernel for the whole program: the shared-memory allocator keeps the regions it made.
inline FakeKernel& Kernel() {
  static auto* kernel = new FakeKernel();
  kernel->ClearRecords();
  return *kernel;
}

constexpr OServiceEntry kServiceManager{FakePlatform::kServiceManager, 0};
constexpr OServiceEntry kStartMotionControl{400, 4};
constexpr OServiceEntry kStartMotionReady{400, 7};
constexpr OServiceEntry kRegisterMotion{400, 14};
constexpr OServiceEntry kReturnStatus{400, 15};
constexpr OServiceEntry kEffectorObserver{FakePlatform::kOid, 20};
constexpr OServiceEntry kSensorControl{FakePlatform::kOid, 30};
constexpr OServiceEntry kSensorReady{FakePlatform::kOid, 31};
constexpr OServiceEntry kParamControl{500, 4};
constexpr OServiceEntry kParamReady{500, 5};

inline OSystemEvent Event() { return OSystemEvent(0, nullptr, 0); }

struct Notification {
  std::vector<ORegionHandle> handles;
  std::vector<const uint8_t*> data;
};

// What the robot played of the command vectors it was sent.
struct Played {
  std::vector<std::vector<int32_t>> frames;  // joint values of each vector with a frame
  std::vector<int32_t> counts;               // frame count of every vector
};

template <class E>
class EngineRig {
 public:
  explicit EngineRig(const std::string& design = "QBX-110") {
    platform.design = design;
    Reset();
  }

  // A new engine, initialised: its services registered, its buffers made and joints opened.
  void Reset() {
    Release();
    engine = std::make_unique<E>();
    // The tests that look at Init's status call DoInit themselves.
    (void)engine->DoInit(Event());
  }
  ~EngineRig() { Release(); }
  EngineRig(const EngineRig&) = delete;
  EngineRig& operator=(const EngineRig&) = delete;

  // Hands every region the engine sent back to it, ends the observers a test added beside the
  // rig's own (they hand nothing back), and frees its command vectors.
  void Release() {
    if (!engine) return;
    ClearSent();
    const std::pair<OSubject*, OServiceEntry> subjects[] = {{&engine->Effector, kEffectorObserver},
                                                            {&engine->Results, kReturnStatus},
                                                            {&engine->Register, kRegisterMotion}};
    for (const auto& [subject, observer] : subjects) {
      std::set<ORegionHandle>& held = outstanding_[Key(observer)];
      std::vector<ORegionHandle> back(held.begin(), held.end());
      held.clear();
      size_t next = 0;
      do {
        OReadyMessage m;
        m.command = objcommDEASSERT_READY;
        m.observer = observer;
        while (next < back.size() && m.numOfHandles < objcommMAX_ITEMS) {
          m.handles[m.numOfHandles++] = back[next++];
        }
        kernel.sender = observer;
        // Delivered as the entry glue does, which drops the handler's status: the test reads its
        // effect.
        (void)subject->ReadyHandler(m);
      } while (next < back.size());
      qbxtest::ObserversGone(kernel, *subject);
    }
    for (JointCommandBuffer& b : engine->buffer) {
      if (b.Region() != nullptr) b.Free();
    }
    // GAITRA's gait engine lives as long as its program; a test ends it with the object.
    if constexpr (requires(E & e) { e.engine; }) {
      delete engine->engine;
      engine->engine = nullptr;
    }
    engine.reset();
    returned_.clear();
  }

  void ClearSent() {
    for (const auto& s : kernel.sent) {
      if (s.bytes.size() < 16) continue;
      ONotifyMessage m;
      std::memcpy(&m, s.bytes.data(), std::min(s.bytes.size(), sizeof m));
      if (m.type != objcommNOTIFY) continue;
      for (int i = 0; i < m.numOfData && i < static_cast<int>(objcommMAX_ITEMS); ++i) {
        if (returned_.count(m.items[i].handle) == 0) {
          outstanding_[Key(s.target)].insert(m.items[i].handle);
        }
      }
    }
    kernel.sent.clear();
  }

  void Connect(OSubject& s, int (E::*control)(int32_t), OServiceEntry observer) {
    kernel.sender = observer;
    OControlMessage m;
    m.command = objcommCMD_ADD;
    m.observer = observer;
    const int result = (engine.get()->*control)(m.command);
    (void)s.ControlHandler(m, static_cast<unsigned long>(result));
  }
  // The ready message of `observer` that hands `handles` back, as sent by it; the rig counts
  // the handles as returned.
  OReadyMessage ReadyFrom(OServiceEntry observer, const std::vector<ORegionHandle>& handles) {
    kernel.sender = observer;
    OReadyMessage m;
    m.command = objcommASSERT_READY;
    m.observer = observer;
    m.numOfHandles = static_cast<uint32_t>(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
      m.handles[i] = handles[i];
      outstanding_[Key(observer)].erase(handles[i]);
      returned_.insert(handles[i]);
    }
    return m;
  }
  void Ready(OSubject& s, void (E::*ready)(), OServiceEntry observer,
             const std::vector<ORegionHandle>& handles = {}) {
    const OReadyMessage m = ReadyFrom(observer, handles);
    (void)s.ReadyHandler(m);
    (engine.get()->*ready)();
  }
  void ReadyEffector(const std::vector<ORegionHandle>& handles = {}) {
    Ready(engine->Effector, &E::ReadyEffector, kEffectorObserver, handles);
  }
  void ReadyResults() { Ready(engine->Results, &E::ReadyResults, kReturnStatus); }
  void ReadyRegister() { Ready(engine->Register, &E::ReadyRegister, kRegisterMotion); }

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
    (void)o.ConnectHandler(m, 0);
  }

  // Connects Kinex and the robot, starts the engine and lets Results become ready.
  void Boot() {
    Connect(engine->Effector, &E::ControlEffector, kEffectorObserver);
    Connect(engine->Results, &E::ControlResults, kReturnStatus);
    ConnectObserver(engine->Cntrl, kStartMotionControl, kStartMotionReady);
    ConnectObserver(engine->Sensor, kSensorControl, kSensorReady);
    // An engine's Start only asserts its readies, which print why when they cannot go.
    (void)engine->DoStart(Event());
    ReadyResults();
    ReadyEffector();
    ClearSent();
  }

  ONotifyMessage Notify(OServiceEntry from, const void* bytes, size_t size) {
    const MemoryRegionID id = kernel.MakeForeignRegion(size);
    std::memcpy(kernel.RegionBase(id), bytes, size);
    ONotifyMessage m;
    m.subject = from;
    m.numOfData = 1;
    m.numOfNotify = 1;
    m.items[0] = ONotifyItem{++handle, id, 0, static_cast<uint32_t>(size)};
    kernel.sender = from;
    return m;
  }

  void SendCntrl(const void* bytes, size_t size) {
    ONotifyMessage m = Notify(kStartMotionReady, bytes, size);
    engine->ReceiveCntrl(&m);
  }
  void StartMotion(const char* name, int32_t type = StartMotionStart,
                   const uint8_t* block = nullptr) {
    KinexMessage m;
    m.engineEntry = OServiceEntry{100, E::kCntrlNotify};
    m.type = type;
    m.bodyMask = E::kBodyMask;
    std::snprintf(m.name, sizeof m.name, "%s", name);
    std::snprintf(m.fromPosture, sizeof m.fromPosture, "%s", "oFrom");
    std::snprintf(m.toPosture, sizeof m.toPosture, "%s", "oTo");
    if (block != nullptr) std::memcpy(m.customBlock, block, kCustomBlockSize);
    SendCntrl(&m, sizeof m);
  }

  // The robot sends one sensor frame of `items` items: item i reads values[i] (0 when absent).
  void SendSensorFrame(int32_t frame, const std::map<int, int32_t>& values, uint32_t items = 31) {
    const uint32_t size = vec::SensorFrameVectorSize(items);
    std::vector<uint8_t> bytes(size);
    uint8_t* base = bytes.data();
    VectorDataHeader* h = vec::Header(base);
    h->type = vec::kTypeSensorFrame;
    h->infoOffset = vec::kHeaderSize;
    h->infoSize = vec::kItemInfoSize;
    h->numItems = static_cast<int32_t>(items);
    for (uint32_t i = 0; i < items; ++i) {
      VectorItemInfo* info = vec::ItemInfo(base, static_cast<int>(i));
      info->frameNumber = frame;
      info->numFrames = 4;
      info->frameSize = sizeof(OSensorFrameSample);
      info->dataOffset = vec::SensorDataOffset(items, i);
      const auto v = values.find(static_cast<int>(i));
      const int32_t value = v == values.end() ? 0 : v->second;
      for (int s = 0; s < 4; ++s) {
        std::memcpy(base + info->dataOffset + s * sizeof(OSensorFrameSample), &value, 4);
      }
    }
    ONotifyMessage m = Notify(kSensorReady, base, size);
    engine->ReceiveSensor(&m);
  }

  std::vector<Notification> NotificationsTo(OServiceEntry target) {
    std::vector<Notification> out;
    for (const auto& s : kernel.sent) {
      if (s.target != target || s.bytes.size() < 16) continue;
      ONotifyMessage m;
      std::memcpy(&m, s.bytes.data(), std::min(s.bytes.size(), sizeof m));
      if (m.type != objcommNOTIFY) continue;
      Notification n;
      for (int i = 0; i < m.numOfData; ++i) {
        n.handles.push_back(m.items[i].handle);
        n.data.push_back(static_cast<const uint8_t*>(kernel.RegionBase(m.items[i].memID)) +
                         m.items[i].offset);
      }
      out.push_back(n);
    }
    return out;
  }
  std::vector<KinexMessage> Records(OServiceEntry target) {
    std::vector<KinexMessage> out;
    for (const Notification& n : NotificationsTo(target)) {
      for (const uint8_t* d : n.data) {
        KinexMessage m;
        std::memcpy(static_cast<void*>(&m), d, sizeof m);
        out.push_back(m);
      }
    }
    return out;
  }
  std::vector<KinexMessage> Results() { return Records(kReturnStatus); }

  // Plays the robot: takes the command vectors sent since the last call, hands them back and
  // asserts ready again, `rounds` times or until nothing new comes. Results seen on the way
  // collect in `results`.
  Played PlayEffector(int rounds = 100000) {
    Played played;
    for (int round = 0; round < rounds; ++round) {
      const auto sent = NotificationsTo(kEffectorObserver);
      const auto newResults = Results();
      results.insert(results.end(), newResults.begin(), newResults.end());
      ClearSent();
      if (sent.empty()) break;
      std::vector<ORegionHandle> back;
      for (const Notification& n : sent) {
        for (size_t i = 0; i < n.data.size(); ++i) {
          back.push_back(n.handles[i]);
          const uint8_t* base = n.data[i];
          const int32_t count = vec::ItemInfo(base, 0)->numFrames;
          played.counts.push_back(count);
          if (count == 0) continue;
          std::vector<int32_t> f;
          for (int j = 0; j < E::kNumJoints; ++j) {
            int32_t v;
            std::memcpy(&v, base + vec::ItemInfo(base, j)->dataOffset, sizeof v);
            f.push_back(v);
          }
          played.frames.push_back(f);
        }
      }
      ReadyEffector(back);
    }
    const auto last = Results();
    results.insert(results.end(), last.begin(), last.end());
    return played;
  }

  FakeKernel& kernel = Kernel();
  FakePlatform platform{kernel};
  std::unique_ptr<E> engine;
  ORegionHandle handle = 0;
  std::vector<KinexMessage> results;

 private:
  static std::pair<OID, int32_t> Key(OServiceEntry e) { return {e.oid, e.selector}; }
  std::map<std::pair<OID, int32_t>, std::set<ORegionHandle>> outstanding_;
  std::set<ORegionHandle> returned_;
};

inline int32_t BlockWord(const KinexMessage& m, int n) {
  int32_t w;
  std::memcpy(&w, m.customBlock + 4 * n, sizeof w);
  return w;
}

}  // namespace enginetest
