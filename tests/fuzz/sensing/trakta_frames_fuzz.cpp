// TRAKTA against the robot's sensor frames (engine_frames.h), and against the colour results and
// motion records of its two image sources.
#include "objects/chromix/cdt_records.h"
#include "tests/objects/trakta/trakta_rig.h"
// The rig first: the engine rig needs the engine's header.
#include "tests/fuzz/sensing/engine_frames.h"

namespace {

void ImageRecord(traktatest::TraktaRig& rig, qbxfuzz::FuzzInput& in, qbxfuzz::TailRegion& region) {
  const bool colour = in.Byte() & 1;
  ONotifyMessage m =
      region.Notice(colour ? traktatest::kChromixReady : traktatest::kMdtReady, in.Block(256));
  if (colour) {
    rig.engine->ReceiveCdtResults(&m);
  } else {
    rig.engine->ReceiveMDTData(&m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qbxfuzz::FuzzEngineFrames<traktatest::TraktaRig>(
      data, size, {"oStanding", "oSitting", "oHome", "oCTracking", "NToStay", "oUnknown"},
      &ImageRecord);
}
