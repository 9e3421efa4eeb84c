// GAITRA's StartMotion records with its walk block, and its custom parameter sets.
#include "objects/gaitra/gaitra.h"

#include "objects/gaitra/gait/gait_engine.h"
#include "tests/fuzz/engines/engine_fuzz.h"

namespace {

using enginetest::EngineRig;

using enginefuzz::Deliverer;
using qbxfuzz::FuzzInput;

constexpr OServiceEntry kParamReady{500, 5};

struct GaitraTraits {
  static constexpr const char* kDesign = "QBX-110";
  static void Fresh() {}
  static void Boot(EngineRig<GAITRA2_S>& rig) {
    enginefuzz::BootCommon(rig);
    rig.ConnectObserver(rig.engine->CustomParam, OServiceEntry{500, 4}, kParamReady);
    enginefuzz::StartCommon(rig);
  }
  static void Stamp(uint8_t* block) { enginefuzz::StampBlock(block, 12, "GAITRA2_S"); }
  // A parameter set: mostly the default set with a few words changed, sometimes any bytes of any
  // length.
  static void Extra(EngineRig<GAITRA2_S>& rig, Deliverer& deliver, FuzzInput& in) {
    uint8_t bytes[sizeof(LocomoParamStruct) + 8] = {};
    const LocomoParamStruct defaults;
    std::memcpy(bytes, &defaults, sizeof defaults);
    size_t size = sizeof defaults;
    const uint8_t form = in.Byte();
    if (form & 0x80) {
      size = in.Byte() % sizeof bytes;
      in.Bytes(bytes, size);
    } else {
      for (int k = 0; k < form % 8; ++k) {
        const size_t at = 4 * (in.Byte() % (sizeof defaults / 4));
        const int32_t w = in.Word();
        std::memcpy(bytes + at, &w, sizeof w);
      }
    }
    ONotifyMessage n = deliver.Notify(kParamReady, bytes, size, ++rig.handle);
    rig.engine->ReceiveCustomParam(&n);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return enginefuzz::FuzzEngine<GAITRA2_S, GaitraTraits>(data, size);
}
