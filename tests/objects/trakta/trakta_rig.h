// The engine rig (tests/objects/engine/engine_rig.h) around one TRAKTA object, with Chromix
// and the motion detector as further image sources: what is TRAKTA's own is how it boots, its head
// commands with their block, sensor frames of the three head joints, colour results, and a robot
// that reads j1, j2 and j3 of each vector.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include "objects/chromix/cdt_records.h"
#include "objects/trakta/trakta.h"
#include "tests/objects/engine/engine_rig.h"

namespace traktatest {

using namespace enginetest;

constexpr OServiceEntry kChromixControl{500, 4};
constexpr OServiceEntry kChromixReady{500, 5};
constexpr OServiceEntry kMdtControl{600, 4};
constexpr OServiceEntry kMdtReady{600, 5};

// Sensor items: j1 on item 0, j2 on item 1, j3 on item 2 (primitive ids as the fake virtual robot
// opened them for buffer 0: j1 1001, j2 1003, j3 1005).
inline constexpr int32_t kJ1Primitive = 1001, kJ2Primitive = 1003, kJ3Primitive = 1005;

// TRAKTA's process-wide registration state starts afresh for every rig, before the object is made.
struct FreshTraktaStatics {
  FreshTraktaStatics() {
    TRAKTA::registrationCount = 0;
    for (int32_t& item : TRAKTA::jointItem) item = -1;
  }
};

class TraktaRig : private FreshTraktaStatics, public EngineRig<TRAKTA> {
 public:
  // Starts TRAKTA with Kinex, the robot and the image sources connected and ready.
  void Boot() {
    Connect(engine->Effector, &TRAKTA::ControlEffector, kEffectorObserver);
    Connect(engine->Results, &TRAKTA::ControlResults, kReturnStatus);
    ConnectObserver(engine->Cntrl, kStartMotionControl, kStartMotionReady);
    ConnectObserver(engine->Sensor, kSensorControl, kSensorReady);
    ConnectObserver(engine->ImageCdt, kChromixControl, kChromixReady);
    ConnectObserver(engine->ImageMdt, kMdtControl, kMdtReady);
    // An engine's Start only asserts its readies, which print why when they cannot go.
    (void)engine->DoStart(Event());
    ReadyResults();
    ClearSent();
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
    SendCntrl(&k, sizeof k);
  }

  // The robot sends one sensor frame of four samples: j1, j2 and j3 on items 0-2.
  void SensorFrame(int32_t frame, int32_t j1, int32_t j2, int32_t j3,
                   int32_t j1Primitive = kJ1Primitive) {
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
    ONotifyMessage m = Notify(kSensorReady, bytes.data(), bytes.size());
    engine->ReceiveSensor(&m);
  }

  void Colour(const CdtResults& r, size_t size = sizeof(CdtResults)) {
    ONotifyMessage m = Notify(kChromixReady, &r, size);
    engine->ReceiveCdtResults(&m);
  }

  // The robot plays what TRAKTA sent and returns it; j1, j2, j3 of each vector with frames.
  std::vector<HeadAngles> PlayOnce() {
    std::vector<HeadAngles> frames;
    std::vector<ORegionHandle> back;
    for (const Notification& n : NotificationsTo(kEffectorObserver)) {
      for (size_t i = 0; i < n.data.size(); ++i) {
        back.push_back(n.handles[i]);
        const uint8_t* base = n.data[i];
        if (vec::ItemInfo(base, 0)->numFrames == 0) continue;
        auto value = [base](int joint) {
          int32_t v;
          std::memcpy(&v, base + vec::ItemInfo(base, joint)->dataOffset, sizeof v);
          return v;
        };
        frames.push_back(
            HeadAngles{value(TRAKTA::kJointJ1), value(TRAKTA::kJointJ2), value(TRAKTA::kJointJ3)});
      }
    }
    results_ = Records(kReturnStatus);
    ClearSent();
    ReadyEffector(back);
    return frames;
  }
  std::vector<KinexMessage> LastResults() const { return results_; }

 private:
  std::vector<KinexMessage> results_;
};

}  // namespace traktatest
