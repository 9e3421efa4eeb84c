// SWAYKA against the robot's sensor frames (engine_frames.h).
#include "objects/swayka/swayka.h"
#include "tests/fuzz/sensing/engine_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qbxfuzz::FuzzEngineFrames<enginetest::EngineRig<SWAYKA>>(
      data, size, {"oSwinging", "StayToSwing", "oUnknown"});
}
