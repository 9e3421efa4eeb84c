// A rig that plays Kinex, the virtual robot and the service manager around one POSTRA object on
// the fake kernel, message by message, and reads back what POSTRA sends. Used by the object's
// tests and by its frame benchmark.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "objects/postra/postra.h"
#include "runtime/comm/messages.h"
#include "services/vectors/vector_layout.h"
#include "tests/objects/gaitra/engine/fake_platform.h"

namespace postratest {

using qbxtest::FakeKernel;
using qbxtest::FakePlatform;

// One fake kernel for the whole program: the shared-memory allocator keeps the regions it made.
inline FakeKernel& Kernel() {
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

inline OSystemEvent Event() { return OSystemEvent(0, nullptr, 0); }

struct Notification {
  OServiceEntry target;
  std::vector<ORegionHandle> handles;
  std::vector<const uint8_t*> data;
};

class PostraRig {
 public:
  PostraRig() { Reset(); }
  ~PostraRig() { Release(); }
  PostraRig(const PostraRig&) = delete;
  PostraRig& operator=(const PostraRig&) = delete;

  // A new POSTRA, initialised: its services registered, its buffers made and joints opened.
  void Reset() {
    Release();
    postra = std::make_unique<POSTRA>();
    postra->DoInit(Event());
  }

  // Hands every region POSTRA sent back to it and frees its command vectors, so that nothing a
  // test made outlives the object.
  void Release() {
    if (!postra) return;
    ClearSent();
    const std::pair<OSubject*, OServiceEntry> subjects[] = {
        {&postra->Effector, kEffectorObserver},
        {&postra->Results, kReturnStatus},
        {&postra->Register, kRegisterMotion}};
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
        subject->ReadyHandler(m);
      } while (next < back.size());
    }
    for (JointCommandBuffer& b : postra->buffer) b.Free();
    postra.reset();
    returned_.clear();
  }

  // Forgets what was sent so far (remembering the regions still to be handed back).
  void ClearSent() {
    for (const auto& s : kernel.sent) {
      ONotifyMessage m;
      if (s.bytes.size() < 16) continue;
      std::memcpy(&m, s.bytes.data(), std::min(s.bytes.size(), sizeof m));
      if (m.type != objcommNOTIFY) continue;
      for (int i = 0; i < m.numOfData && i < static_cast<int>(objcommMAX_ITEMS); ++i) {
        if (returned_.count(m.items[i].handle) == 0) outstanding_[Key(s.target)].insert(m.items[i].handle);
      }
    }
    kernel.sent.clear();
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
    for (size_t i = 0; i < handles.size(); ++i) {
      m.handles[i] = handles[i];
      outstanding_[Key(observer)].erase(handles[i]);
      returned_.insert(handles[i]);
    }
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
    ClearSent();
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
      ClearSent();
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
      lastResults = Results().empty() ? lastResults : Results();
    }
    return played;
  }

  FakeKernel& kernel = Kernel();
  FakePlatform platform{kernel};
  std::unique_ptr<POSTRA> postra;
  ORegionHandle handle = 0;
  std::vector<KinexMessage> lastResults;

 private:
  static std::pair<OID, int32_t> Key(OServiceEntry e) { return {e.oid, e.selector}; }
  std::map<std::pair<OID, int32_t>, std::set<ORegionHandle>> outstanding_;  // sent, not handed back
  std::set<ORegionHandle> returned_;
};

}  // namespace postratest
