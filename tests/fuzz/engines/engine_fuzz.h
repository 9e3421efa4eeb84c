// One fuzz driver for the four motion engines: each input boots a fresh engine on the fake kernel
// with Kinex and the robot connected, then plays a sequence of operations, the first byte of each
// picking it: a StartMotion record built field by field (mostly the engine's own motion names, its
// body mask and its custom block addressed to it, with arbitrary words inside), a record of any
// length and content, rounds of the robot playing the command vectors, a sensor frame, Kinex taking
// a result, and what the engine's traits add.
//
// Traits supply: `static constexpr const char* kDesign`; `static void Fresh()` (the engine's
// process-wide state back to its start); `static void Boot(Rig&)` (connects and starts the
// engine); `static void Stamp(uint8_t* block)` (addresses a custom block to the engine);
// `static void Extra(Rig&, Deliverer&, FuzzInput&)`.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "objects/kinex/kinex_message.h"
#include "runtime/shm/memory_map_agent.h"
#include "services/vectors/vector_layout.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/objects/engine/engine_rig.h"

namespace enginefuzz {

using enginetest::EngineRig;
using qbxfuzz::FuzzInput;

// Delivers notifications from a ring of regions made once, so that a long campaign does not grow
// the fake kernel's region table.
class Deliverer {
 public:
  static constexpr int kRegions = 32;
  static constexpr size_t kRegionSize = 16384;  // a sensor frame of 31 items fits

  explicit Deliverer(qbxtest::FakeKernel& kernel) : kernel_(kernel) {
    static std::vector<MemoryRegionID> regions;
    if (regions.empty()) {
      for (int i = 0; i < kRegions; ++i) regions.push_back(kernel.MakeForeignRegion(kRegionSize));
    }
    regions_ = &regions;
  }

  ONotifyMessage Notify(OServiceEntry from, const void* bytes, size_t size, ORegionHandle handle) {
    // At the region's end (4-byte aligned, as a sender places records), so that a read past
    // the record leaves the region.
    size = std::min(size, kRegionSize);
    const size_t offset = (kRegionSize - size) & ~size_t{3};
    const MemoryRegionID id = (*regions_)[next_++ % kRegions];
    auto* base = static_cast<uint8_t*>(kernel_.RegionBase(id));
    std::memset(base, 0, kRegionSize);
    if (size > 0) std::memcpy(base + offset, bytes, size);
    ONotifyMessage m;
    m.subject = from;
    m.numOfData = 1;
    m.numOfNotify = 1;
    m.items[0] =
        ONotifyItem{handle, id, static_cast<uint32_t>(offset), static_cast<uint32_t>(size)};
    kernel_.sender = from;
    return m;
  }

 private:
  qbxtest::FakeKernel& kernel_;
  std::vector<MemoryRegionID>* regions_ = nullptr;
  unsigned next_ = 0;
};

template <class E>
void BootCommon(EngineRig<E>& rig) {
  rig.Connect(rig.engine->Effector, &E::ControlEffector, enginetest::kEffectorObserver);
  rig.Connect(rig.engine->Results, &E::ControlResults, enginetest::kReturnStatus);
  rig.ConnectObserver(rig.engine->Cntrl, enginetest::kStartMotionControl,
                      enginetest::kStartMotionReady);
  rig.ConnectObserver(rig.engine->Sensor, enginetest::kSensorControl, enginetest::kSensorReady);
}

template <class E>
void StartCommon(EngineRig<E>& rig) {
  // An engine's Start only asserts its readies, which print why when they cannot go.
  (void)rig.engine->DoStart(enginetest::Event());
  rig.ReadyResults();
  rig.ReadyEffector();
  rig.ClearSent();
}

// The names the engine registers with Kinex, learnt once by letting it register.
template <class E, class Traits>
const std::vector<std::string>& MotionNames() {
  static std::vector<std::string> names;
  if (!names.empty()) return names;
  Traits::Fresh();
  EngineRig<E> rig(Traits::kDesign);
  rig.Connect(rig.engine->Register, &E::ControlRegister, enginetest::kRegisterMotion);
  (void)rig.engine->DoStart(enginetest::Event());
  for (int batch = 0; batch < 4; ++batch) {
    rig.ReadyRegister();
    for (const KinexMessage& m : rig.Records(enginetest::kRegisterMotion)) {
      names.emplace_back(m.name);
      names.emplace_back(m.fromPosture);
    }
    rig.ClearSent();
  }
  names.emplace_back("");
  return names;
}

template <class E, class Traits>
class Driver {
 public:
  Driver()
      : names_(MotionNames<E, Traits>()),
        rig_((Traits::Fresh(), Traits::kDesign)),
        deliver_(rig_.kernel) {
    Traits::Boot(rig_);
  }

  void Step(FuzzInput& in) {
    switch (in.Byte() % 6) {
      case 0: StartMotion(in); break;
      case 1: RawCommand(in); break;
      case 2: Play(in); break;
      case 3: SensorFrame(in); break;
      case 4: rig_.ReadyResults(); break;
      default: Traits::Extra(rig_, deliver_, in); break;
    }
    rig_.ClearSent();
    rig_.kernel.console.clear();
    rig_.kernel.log.clear();
    rig_.kernel.calls.clear();
    rig_.kernel.replies.clear();
  }

 private:
  void Name(FuzzInput& in, char (&out)[kKinexNameSize]) {
    const uint8_t pick = in.Byte();
    if (pick < 240) {
      const std::string& name = names_[pick % names_.size()];
      std::memcpy(out, name.c_str(), std::min(name.size() + 1, sizeof out));
    } else {
      in.Bytes(out, sizeof out);
    }
  }

  void StartMotion(FuzzInput& in) {
    static constexpr int32_t kTypes[] = {StartMotionStart, StartMotionStart, StartMotionStop,
                                         StartMotionEStop, ReturnStatusComplete};
    KinexMessage m;
    const uint8_t form = in.Byte();
    m.engineEntry = OServiceEntry{100, E::kCntrlNotify};
    m.type = (form & 0x80) ? in.Word() : in.Pick(kTypes);
    m.bodyMask = (form & 0x40) ? in.Word() : E::kBodyMask;
    Name(in, m.name);
    Name(in, m.fromPosture);
    Name(in, m.toPosture);
    if (form & 0x20) {
      for (int32_t& p : m.fromParam) p = in.Word();
      for (int32_t& p : m.toParam) p = in.Word();
    }
    if (form & 0x10) {
      in.Bytes(m.customBlock, sizeof m.customBlock);
      if (form & 0x08) Traits::Stamp(m.customBlock);
    }
    Command(&m, sizeof m);
  }

  void RawCommand(FuzzInput& in) {
    std::vector<uint8_t> bytes(in.Byte() % (sizeof(KinexMessage) + 40));
    in.Bytes(bytes.data(), bytes.size());
    Command(bytes.data(), bytes.size());
  }

  void Command(const void* bytes, size_t size) {
    ONotifyMessage n = deliver_.Notify(enginetest::kStartMotionReady, bytes, size, ++rig_.handle);
    rig_.engine->ReceiveCntrl(&n);
  }

  // The robot plays what it was sent and hands every vector back, for a number of rounds.
  void Play(FuzzInput& in) {
    const int rounds = 1 + in.Byte() % 32;
    for (int round = 0; round < rounds; ++round) {
      std::vector<ORegionHandle> back;
      for (const auto& n : rig_.NotificationsTo(enginetest::kEffectorObserver)) {
        back.insert(back.end(), n.handles.begin(), n.handles.end());
      }
      rig_.ClearSent();
      if (back.empty() && round > 0) break;
      rig_.ReadyEffector(back);
    }
  }

  // A well-formed sensor frame of 31 items whose values come from the input; item i carries the
  // primitive the fake robot opened for the engine's i-th joint of buffer 0.
  void SensorFrame(FuzzInput& in) {
    const uint32_t items = 31;
    std::vector<uint8_t> bytes(vec::SensorFrameVectorSize(items));
    uint8_t* base = bytes.data();
    VectorDataHeader* h = vec::Header(base);
    h->type = vec::kTypeSensorFrame;
    h->infoOffset = vec::kHeaderSize;
    h->infoSize = vec::kItemInfoSize;
    h->numItems = static_cast<int32_t>(items);
    frame_ += 4;
    for (uint32_t i = 0; i < items; ++i) {
      VectorItemInfo* info = vec::ItemInfo(base, static_cast<int>(i));
      info->primitiveID = 1001 + 2 * static_cast<int32_t>(i);
      info->frameNumber = frame_;
      info->numFrames = 4;
      info->frameSize = vec::kSensorFrameSize;
      info->dataOffset = vec::SensorDataOffset(items, i);
    }
    const int values = in.Byte() % 8;
    for (int v = 0; v < values; ++v) {
      const uint32_t i = in.Byte() % items;
      const int32_t value = in.Word();
      const uint32_t offset = vec::ItemInfo(base, static_cast<int>(i))->dataOffset;
      for (int s = 0; s < 4; ++s) {
        std::memcpy(base + offset + s * vec::kSensorFrameSize, &value, sizeof value);
      }
    }
    ONotifyMessage n = deliver_.Notify(enginetest::kSensorReady, base, bytes.size(), ++rig_.handle);
    rig_.engine->ReceiveSensor(&n);
  }

  const std::vector<std::string>& names_;
  EngineRig<E> rig_;
  Deliverer deliver_;
  int32_t frame_ = 1000;
};

// The fake kernel keeps deleted regions and its records of region calls; a campaign keeps none of
// them, so that every input ends with what it began with.
inline void ForgetRegionCalls(qbxtest::FakeKernel& kernel) {
  for (MemoryRegionID id : kernel.deleted) {
    kernel.regions.erase(id);
    if (MemoryMapAgent::UsersOf(id) == 0) MemoryMapAgent::Forget(id);
  }
  kernel.detached.clear();
  kernel.deleted.clear();
  kernel.allowed.clear();
  kernel.allowArgs.clear();
  kernel.newRegionSizes.clear();
}

template <class E, class Traits>
int FuzzEngine(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  {
    Driver<E, Traits> driver;
    for (int steps = 0; steps < 100 && !in.Done(); ++steps) driver.Step(in);
  }
  ForgetRegionCalls(enginetest::Kernel());
  return 0;
}

// Writes a custom block's type word and the engine's name where the engine looks for them.
inline void StampBlock(uint8_t* block, size_t typeAt, const char* name) {
  std::memcpy(block + typeAt, &CustomBlockType, sizeof CustomBlockType);
  std::memcpy(block + typeAt + 4, name, std::strlen(name) + 1);
}

}  // namespace enginefuzz
