// POSTRA against the robot's sensor frames (engine_frames.h).
#include "tests/objects/postra/postra_rig.h"
// The rig first: the engine rig needs the engine's header.
#include "tests/fuzz/sensing/engine_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qbxfuzz::FuzzEngineFrames<postratest::PostraRig>(
      data, size, {"NToSit", "NToStand", "PSToStation", "NToFD", "oUnknown"});
}
