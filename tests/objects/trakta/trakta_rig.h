// A rig that plays Kinex, the virtual robot, Chromix and the service manager around one TRAKTA
// object on the fake kernel, message by message, and reads back what TRAKTA sends.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "objects/chromix/cdt_records.h"
#include "objects/trakta/trakta.h"
#include "runtime/comm/messages.h"
#include "services/vectors/vector_layout.h"
#include "tests/objects/gaitra/engine/fake_platform.h"

namespace traktatest {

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
  k.console.clear();
  return k;
}

constexpr OServiceEntry kServiceManager{FakePlatform::kServiceManager, 0};
constexpr OServiceEntry kStartMotionControl{400, 4};
constexpr OServiceEntry kStartMotionReady{400, 7};
constexpr OServiceEntry kRegisterMotion{400, 14};
constexpr OServiceEntry kReturnStatus{400, 15};
constexpr OServiceEntry kEffectorObserver{FakePlatform::kOid, 20};
constexpr OServiceEntry kSensorControl{FakePlatform::kOid, 30};
constexpr OServiceEntry kSensorReady{FakePlatform::kOid, 31};
constexpr OServiceEntry kChromixControl{500, 4};
constexpr OServiceEntry kChromixReady{500, 5};
constexpr OServiceEntry kMdtControl{600, 4};
constexpr OServiceEntry kMdtReady{600, 5};

inline OSystemEvent Event() { return OSystemEvent(0, nullptr, 0); }

// Sensor items: j1 on item 0, j2 on item 1, j3 on item 2 (primitive ids as the fake virtual robot
// opened them for buffer 0: j1 1001, j2 1003, j3 1005).
inline constexpr int32_t kJ1Primitive = 1001, kJ2Primitive = 1003, kJ3Primitive = 1005;

class TraktaRig {
 public:
  TraktaRig() {
    TRAKTA::registrationCount = 0;
    for (int32_t& item : TRAKTA::jointItem) item = -1;
    trakta = std::make_unique<TRAKTA>();
    trakta->DoInit(Event());
  }
  // Hands every region TRAKTA sent back to it and frees its command vectors, so that nothing a
  // test made outlives the object.
  ~TraktaRig() {
    ClearSent();
    const std::pair<OSubject*, OServiceEntry> subjects[] = {
        {&trakta->Effector, kEffectorObserver},
        {&trakta->Results, kReturnStatus},
        {&trakta->Register, kRegisterMotion}};
    for (const auto& [subject, observer] : subjects) {
      std::vector<ORegionHandle> back(outstanding_[Key(observer)].begin(),
                                      outstanding_[Key(observer)].end());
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
    for (JointCommandBuffer& b : trakta->buffer) b.Free();
  }

  // Forgets what was sent so far, remembering the regions still to be handed back.
  void ClearSent() {
    for (const auto& s : kernel.sent) {
      if (s.bytes.size() < 16) continue;
      ONotifyMessage m;
      std::memcpy(&m, s.bytes.data(), std::min(s.bytes.size(), sizeof m));
      if (m.type != objcommNOTIFY) continue;
      for (int i = 0; i < m.numOfData && i < static_cast<int>(objcommMAX_ITEMS); ++i) {
        outstanding_[Key(s.target)].insert(m.items[i].handle);
      }
    }
    kernel.sent.clear();
  }

  void Connect(OSubject& s, int (TRAKTA::*control)(int32_t), OServiceEntry observer) {
    kernel.sender = observer;
    OControlMessage m;
    m.command = objcommCMD_ADD;
    m.observer = observer;
    s.ControlHandler(m, static_cast<unsigned long>((trakta.get()->*control)(m.command)));
  }
  void Ready(OSubject& s, void (TRAKTA::*ready)(), OServiceEntry observer,
             const std::vector<ORegionHandle>& handles = {}) {
    kernel.sender = observer;
    OReadyMessage m;
    m.command = objcommASSERT_READY;
    m.observer = observer;
    m.numOfHandles = static_cast<uint32_t>(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
      m.handles[i] = handles[i];
      outstanding_[Key(observer)].erase(handles[i]);
    }
    s.ReadyHandler(m);
    (trakta.get()->*ready)();
  }
  void ReadyEffector(const std::vector<ORegionHandle>& handles = {}) {
    Ready(trakta->Effector, &TRAKTA::ReadyEffector, kEffectorObserver, handles);
  }
  void ReadyResults() { Ready(trakta->Results, &TRAKTA::ReadyResults, kReturnStatus); }
  void ReadyRegister() { Ready(trakta->Register, &TRAKTA::ReadyRegister, kRegisterMotion); }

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

  // Starts TRAKTA with Kinex, the robot and the image sources connected and ready.
  void Boot() {
    Connect(trakta->Effector, &TRAKTA::ControlEffector, kEffectorObserver);
    Connect(trakta->Results, &TRAKTA::ControlResults, kReturnStatus);
    ConnectObserver(trakta->Cntrl, kStartMotionControl, kStartMotionReady);
    ConnectObserver(trakta->Sensor, kSensorControl, kSensorReady);
    ConnectObserver(trakta->ImageCdt, kChromixControl, kChromixReady);
    ConnectObserver(trakta->ImageMdt, kMdtControl, kMdtReady);
    trakta->DoStart(Event());
    ReadyResults();
    ClearSent();
  }

  ONotifyMessage Notification(OServiceEntry from, const void* bytes, size_t size) {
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

  // Kinex sends a StartMotion command with an optional head block.
  void Command(const char* name, int32_t type = StartMotionStart, int32_t mask = HeadMask,
               const HeadBlock* block = nullptr) {
    KinexMessage k;
    k.engineEntry = OServiceEntry{100, TRAKTA::kCntrlNotify};
    k.type = type;
    k.bodyMask = mask;
    std::snprintf(k.name, sizeof k.name, "%s", name);
    std::snprintf(k.fromPosture, sizeof k.fromPosture, "%s", "oStay");
    std::snprintf(k.toPosture, sizeof k.toPosture, "%s", "oStay");
    if (block != nullptr) {
      std::memcpy(k.customBlock, block, sizeof *block);
      const int32_t typeWord = CustomBlockType;
      std::memcpy(k.customBlock + 20, &typeWord, 4);
      std::memcpy(k.customBlock + 24, "TRAKTA", 7);
    }
    ONotifyMessage m = Notification(kStartMotionReady, &k, sizeof k);
    trakta->ReceiveCntrl(&m);
  }

  // The robot sends one sensor frame of four samples: j1, j2 and j3 on items 0-2.
  void SensorFrame(int32_t frame, int32_t j1, int32_t j2, int32_t j3, int32_t j1Primitive = kJ1Primitive) {
    const uint32_t n = 3;
    std::vector<uint8_t> bytes(vec::SensorFrameVectorSize(n), 0);
    VectorDataHeader* h = vec::Header(bytes.data());
    h->type = vec::kTypeSensorFrame;
    h->infoOffset = vec::kHeaderSize;
    h->infoSize = vec::kItemInfoSize;
    h->numItems = n;
    const int32_t ids[3] = {j1Primitive, kJ2Primitive, kJ3Primitive};
    const int32_t values[3] = {j1, j2, j3};
    for (uint32_t i = 0; i < n; ++i) {
      VectorItemInfo* info = vec::ItemInfo(bytes.data(), static_cast<int>(i));
      info->primitiveID = ids[i];
      info->frameNumber = frame;
      info->numFrames = 4;
      info->frameSize = vec::kSensorFrameSize;
      info->dataOffset = vec::SensorDataOffset(n, i);
      for (int s = 0; s < 4; ++s) {
        std::memcpy(bytes.data() + info->dataOffset + s * vec::kSensorFrameSize, &values[i], 4);
      }
    }
    ONotifyMessage m = Notification(kSensorReady, bytes.data(), bytes.size());
    trakta->ReceiveSensor(&m);
  }

  void Colour(const CdtResults& r, size_t size = sizeof(CdtResults)) {
    ONotifyMessage m = Notification(kChromixReady, &r, size);
    trakta->ReceiveCdtResults(&m);
  }

  struct Sent {
    std::vector<ORegionHandle> handles;
    std::vector<const uint8_t*> data;
  };
  std::vector<Sent> NotificationsTo(OServiceEntry target) {
    std::vector<Sent> out;
    for (const auto& s : kernel.sent) {
      if (s.target != target || s.bytes.size() < 16) continue;
      ONotifyMessage m;
      std::memcpy(&m, s.bytes.data(), std::min(s.bytes.size(), sizeof m));
      if (m.type != objcommNOTIFY) continue;
      Sent n;
      for (int i = 0; i < m.numOfData; ++i) {
        n.handles.push_back(m.items[i].handle);
        n.data.push_back(static_cast<const uint8_t*>(kernel.RegionBase(m.items[i].memID)) +
                         m.items[i].offset);
      }
      out.push_back(n);
    }
    return out;
  }
  std::vector<KinexMessage> MessagesTo(OServiceEntry target) {
    std::vector<KinexMessage> out;
    for (const Sent& n : NotificationsTo(target)) {
      for (const uint8_t* d : n.data) out.push_back(*reinterpret_cast<const KinexMessage*>(d));
    }
    return out;
  }

  // The robot plays what TRAKTA sent and returns it; j1, j2, j3 of each vector with frames.
  std::vector<HeadAngles> PlayOnce() {
    std::vector<HeadAngles> frames;
    std::vector<ORegionHandle> back;
    for (const Sent& n : NotificationsTo(kEffectorObserver)) {
      for (size_t i = 0; i < n.data.size(); ++i) {
        back.push_back(n.handles[i]);
        const uint8_t* base = n.data[i];
        if (vec::ItemInfo(base, 0)->numFrames == 0) continue;
        auto value = [base](int joint) {
          int32_t v;
          std::memcpy(&v, base + vec::ItemInfo(base, joint)->dataOffset, sizeof v);
          return v;
        };
        frames.push_back(HeadAngles{value(TRAKTA::kJointJ1), value(TRAKTA::kJointJ2),
                                    value(TRAKTA::kJointJ3)});
      }
    }
    results_ = MessagesTo(kReturnStatus);
    ClearSent();
    ReadyEffector(back);
    return frames;
  }
  std::vector<KinexMessage> LastResults() const { return results_; }

  FakeKernel& kernel = Kernel();
  FakePlatform platform{kernel};
  std::unique_ptr<TRAKTA> trakta;
  ORegionHandle handle = 0;

 private:
  static std::pair<OID, int32_t> Key(OServiceEntry e) { return {e.oid, e.selector}; }
  std::vector<KinexMessage> results_;
  std::map<std::pair<OID, int32_t>, std::set<ORegionHandle>> outstanding_;  // sent, not handed back
};

}  // namespace traktatest
