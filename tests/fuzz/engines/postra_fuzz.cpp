// POSTRA's StartMotion records: key-frame motions named by Kinex, with their posture parameters.
#include "objects/postra/postra.h"
#include "tests/fuzz/engines/engine_fuzz.h"
#include "tests/objects/postra/postra_rig.h"

namespace {

using enginetest::EngineRig;

struct PostraTraits {
  static constexpr const char* kDesign = "QBX-110";
  static void Fresh() { postratest::LoadPostra(); }  // every input runs a freshly loaded POSTRA
  static void Boot(EngineRig<POSTRA>& rig) {
    enginefuzz::BootCommon(rig);
    enginefuzz::StartCommon(rig);
  }
  // POSTRA reads no custom block; a block addressed to another engine must change nothing.
  static void Stamp(uint8_t* block) { enginefuzz::StampBlock(block, 20, "TRAKTA"); }
  static void Extra(EngineRig<POSTRA>& rig, enginefuzz::Deliverer&, qbxfuzz::FuzzInput&) {
    rig.ReadyEffector();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return enginefuzz::FuzzEngine<POSTRA, PostraTraits>(data, size);
}
