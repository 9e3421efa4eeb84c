// GAITRA against the robot's sensor frames (engine_frames.h).
#include "objects/gaitra/gait/gait_engine.h"
#include "objects/gaitra/gaitra.h"
#include "tests/fuzz/sensing/engine_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An input byte modulo five picks a command's motion name from this list; no extra-input
  // function is passed.
  return qbxfuzz::FuzzEngineFrames<enginetest::EngineRig<GAITRA2_S>>(
      data, size, {"oWalking", "oRunning", "oKicking", "oMoving", "oUnknown"});
}
