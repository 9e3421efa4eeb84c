// One motion engine against the robot's sensor frames (the vector's header, item table and
// samples), with well-formed StartMotion commands from Kinex and the robot playing the command
// vectors in between, so that frames arrive both while the engine is idle and while it moves.
// Every record arrives at the end of its peer's region (tail_region.h). A driver includes its
// engine's header (or rig) before this one, as the engine rig needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "objects/kinex/kinex_message.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sensing/frame_input.h"
#include "tests/fuzz/sensing/tail_region.h"
#include "tests/objects/engine/engine_rig.h"

namespace qbxfuzz {

// Records the engine's other inputs take, for drivers of engines that have them.
template <class Rig>
using ExtraInput = void (*)(Rig& rig, FuzzInput& in, TailRegion& region);

template <class Rig>
void PlayEngine(Rig& rig, FuzzInput& in, const std::vector<const char*>& motions,
                ExtraInput<Rig> extra) {
  static TailRegion frames(rig.kernel, 20480);
  static TailRegion records(rig.kernel, 4096);
  rig.Boot();
  std::vector<uint8_t> last;
  int32_t frameNumber = 0;
  for (int steps = 0; !in.Done() && steps < 300; ++steps) {
    switch (in.Byte() % 6) {
      case 0:
      case 1: {
        last = SensorFrameFromInput(in, frameNumber += 4);
        ONotifyMessage m = frames.Notice(enginetest::kSensorReady, last);
        const auto race = frames.Race(in);
        rig.engine->ReceiveSensor(&m);
        break;
      }
      case 2: {
        using Engine = std::remove_reference_t<decltype(*rig.engine)>;
        KinexMessage k;
        k.engineEntry = OServiceEntry{100, Engine::kCntrlNotify};
        k.type = (in.Byte() & 3) ? StartMotionStart : static_cast<int32_t>(in.Byte() % 8);
        k.bodyMask = Engine::kBodyMask;
        std::snprintf(k.name, sizeof k.name, "%s", motions[in.Byte() % motions.size()]);
        std::vector<uint8_t> bytes(sizeof k);
        std::memcpy(bytes.data(), static_cast<const void*>(&k), sizeof k);
        ONotifyMessage m = records.Notice(enginetest::kStartMotionReady, bytes);
        rig.engine->ReceiveCntrl(&m);
        break;
      }
      case 3: {
        // The robot takes the vectors sent so far and hands them back.
        std::vector<ORegionHandle> back;
        for (const auto& n : rig.NotificationsTo(enginetest::kEffectorObserver)) {
          back.insert(back.end(), n.handles.begin(), n.handles.end());
        }
        rig.ClearSent();
        rig.ReadyEffector(back);
        break;
      }
      case 4: rig.ReadyResults(); break;
      default:
        if (extra != nullptr) extra(rig, in, records);
    }
    rig.ClearSent();
    rig.kernel.console.clear();
  }
}

template <class Rig>
int FuzzEngineFrames(const uint8_t* data, size_t size, const std::vector<const char*>& motions,
                     ExtraInput<Rig> extra = nullptr) {
  FuzzInput in(data, size);
  {
    Rig rig;
    PlayEngine(rig, in, motions, extra);
  }
  FreeDeletedRegions(enginetest::Kernel());
  return 0;
}

}  // namespace qbxfuzz
