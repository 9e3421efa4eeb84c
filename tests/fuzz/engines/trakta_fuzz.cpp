// TRAKTA's StartMotion records with their head blocks.
#include "objects/trakta/trakta.h"
#include "tests/fuzz/engines/engine_fuzz.h"

namespace {

using enginetest::EngineRig;

struct TraktaTraits {
  static constexpr const char* kDesign = "QBX-110";
  // Both statics outlive the object, so what one input leaves in them would still be there for the
  // next.
  static void Fresh() {
    TRAKTA::registrationCount = 0;
    // Bound by reference so that -1 lands in the static array itself, not in a copy.
    for (int32_t& item : TRAKTA::jointItem) item = -1;
  }
  static void Boot(EngineRig<TRAKTA>& rig) {
    enginefuzz::BootCommon(rig);
    enginefuzz::StartCommon(rig);
  }
  static void Stamp(uint8_t* block) { enginefuzz::StampBlock(block, 20, "TRAKTA"); }
  static void Extra(EngineRig<TRAKTA>& rig, enginefuzz::Deliverer&, qbxfuzz::FuzzInput&) {
    rig.ReadyEffector();
  }
};

}  // namespace

// C linkage keeps the name unmangled, as libFuzzer needs to find it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return enginefuzz::FuzzEngine<TRAKTA, TraktaTraits>(data, size);
}
