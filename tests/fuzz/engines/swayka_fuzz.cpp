// SWAYKA's StartMotion records with their swing block.
#include "objects/swayka/swayka.h"
#include "tests/fuzz/engines/engine_fuzz.h"

namespace {

using enginetest::EngineRig;

struct SwaykaTraits {
  static constexpr const char* kDesign = "QBX-110";
  // The count is a static member, so it outlives each SWAYKA object and would carry over to the
  // next input in the same process unless zeroed.
  static void Fresh() { SWAYKA::registrationCount = 0; }
  static void Boot(EngineRig<SWAYKA>& rig) {
    enginefuzz::BootCommon(rig);
    enginefuzz::StartCommon(rig);
  }
  static void Stamp(uint8_t* block) { enginefuzz::StampBlock(block, 20, "SWAYKA"); }
  // Leaves the deliverer and the input unused, so this step takes no fuzz bytes.
  static void Extra(EngineRig<SWAYKA>& rig, enginefuzz::Deliverer&, qbxfuzz::FuzzInput&) {
    rig.ReadyEffector();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return enginefuzz::FuzzEngine<SWAYKA, SwaykaTraits>(data, size);
}
