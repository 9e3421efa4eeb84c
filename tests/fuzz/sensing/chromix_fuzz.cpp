// Chromix against the records its peers send: camera frames (the vector's header, layer records
// and pixels) and clients' CdtCntrl commands, with observers of its results subscribing under
// channel names and acknowledging in between.
// The statuses of the calls are dropped: the driver looks for crashes and sanitizer reports.
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/chromix/chromix.h"
#include "services/values/ofbk_image.h"
#include "services/vectors/vector_layout.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/sensing/tail_region.h"
#include "tests/objects/sensing/object_rig.h"
#include "tests/support/observers_gone.h"

namespace {

constexpr OID kCamera = 400;
constexpr OID kClients[2] = {300, 310};
const char* const kNames[] = {"Channel0", "Channel3", "Channel7", "Control", "Channel8", "Other"};

void SetLayer(std::vector<uint8_t>& bytes, int index, const OFbkImageInfo& info) {
  std::memcpy(bytes.data() + kFbkLayerInfoOffset + index * sizeof info, &info, sizeof info);
}

// A camera frame: raw bytes, or the colour layer and the detection plane of one size (mostly
// one the measurement takes) with pixels from the input, a few words overwritten and the end
// possibly cut.
std::vector<uint8_t> CameraFrameFromInput(qbxfuzz::FuzzInput& in, int32_t frameNumber) {
  if ((in.Byte() & 1) == 0) return in.Block(40000);
  const int32_t width = in.Byte() % 140;
  const int32_t height = in.Byte() % 80;
  const uint32_t colourBytes = FbkLayerBytes(kFbkFormatThreeBands, width, height);
  const uint32_t planeBytes = FbkLayerBytes(kFbkFormatPlane, width, height);
  std::vector<uint8_t> bytes(kFbkHeaderAndLayersSize + colourBytes + planeBytes, 0);
  SetLayer(bytes, kFbkColourLayer,
           {kFbkFormatThreeBands, 0, frameNumber, kFbkHeaderAndLayersSize, colourBytes, width,
            height, 0});
  SetLayer(bytes, kFbkDetectionLayer,
           {kFbkFormatPlane, 0, frameNumber, kFbkHeaderAndLayersSize + colourBytes, planeBytes,
            width, height, 0});
  // Pixels: the input's next bytes, repeated.
  const std::vector<uint8_t> pattern = in.Block(512);
  if (!pattern.empty()) {
    for (size_t i = kFbkHeaderAndLayersSize; i < bytes.size(); ++i) {
      bytes[i] = pattern[i % pattern.size()];
    }
  }
  for (int edits = in.Byte() % 8; edits > 0; --edits) {
    const size_t at = (in.Half() % bytes.size()) & ~size_t{3};
    const uint32_t word = in.Word();
    std::memcpy(bytes.data() + at, &word, std::min<size_t>(4, bytes.size() - at));
  }
  if ((in.Byte() & 7) == 0) bytes.resize(in.Word() % (bytes.size() + 1));
  return bytes;
}

// A command of the client: raw bytes, or a whole record naming its observer.
std::vector<uint8_t> CommandFromInput(qbxfuzz::FuzzInput& in, OID client) {
  if ((in.Byte() & 3) == 0) return in.Block(200);
  CdtCntrl c{};
  c.requester = {(in.Byte() & 7) ? client : static_cast<OID>(in.Word()), 21};
  c.command = static_cast<int32_t>(in.Byte() % 7) - 1;
  c.channel = (in.Byte() & 7) ? in.Byte() % 9 : static_cast<int32_t>(in.Word());
  for (uint32_t& row : c.table) row = (in.Byte() & 1) ? in.Word() : vec::kCdtUnsetRow;
  std::vector<uint8_t> bytes(sizeof c);
  std::memcpy(bytes.data(), &c, sizeof c);
  return bytes;
}

void Subscribe(qbxtest::SensingRig& rig, Chromix& chromix, OID peer, const char* name,
               int command) {
  OControlMessage m;
  m.command = command;
  m.observer = {peer, 21};
  std::strncpy(m.name, name, sizeof m.name - 1);
  rig.kernel.sender = {peer, 0};
  (void)chromix.results.ControlHandler(
      m, static_cast<unsigned long>(chromix.ControlResults(m.command, m)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxtest::SensingRig rig;
  qbxfuzz::FreeDeletedRegions(rig.kernel);  // of the objects of earlier inputs
  static qbxfuzz::TailRegion frames(rig.kernel, 65536);
  static qbxfuzz::TailRegion commands(rig.kernel, 256);
  CdtManager::ResetCameraPrimitive();
  qbxfuzz::FuzzInput in(data, size);
  const OSystemEvent event(0, nullptr, 0);
  Chromix chromix;
  (void)chromix.DoInit(event);
  rig.ConnectObserver(chromix.command, kClients[0]);
  rig.ConnectObserver(chromix.image, kCamera);
  (void)chromix.DoStart(event);
  int32_t frameNumber = 0;
  for (int steps = 0; !in.Done() && steps < 200; ++steps) {
    const uint8_t op = in.Byte();
    const OID client = kClients[op >> 7];
    switch (op % 5) {
      case 0: {
        ONotifyMessage m = frames.Notice({kCamera, 12}, CameraFrameFromInput(in, frameNumber += 2));
        (void)chromix.ReceiveImage(&m);
        break;
      }
      case 1: {
        ONotifyMessage m = commands.Notice({client, 12}, CommandFromInput(in, client));
        (void)chromix.ReceiveCommand(&m);
        break;
      }
      case 2:
        Subscribe(rig, chromix, client, kNames[in.Byte() % 6],
                  (in.Byte() & 3) ? objcommCMD_ADD : objcommCMD_REMOVE);
        break;
      case 3: rig.AssertReady(chromix.results, client); break;
      default: (void)chromix.ControlCdtTable(in.Byte() % 8), (void)chromix.ReadyCdtTable();
    }
    rig.kernel.sent.clear();
    rig.kernel.console.clear();
  }
  (void)chromix.DoStop(event);
  (void)chromix.DoDestroy(event);
  qbxtest::ObserversGone(rig.kernel, chromix.results, {kClients[0], kClients[1]});
  qbxtest::ObserversGone(rig.kernel, chromix.tableSubject);
  return 0;
}
