// The virtual robot against its clients' records: Open, Close and Control requests (raw, and
// Control records naming a primitive of the model), and command vectors (the vector's header, item
// table and frames) queued and played tick by tick, with sensor frames written between ticks. The
// first byte picks the robot model. With QBX_FUZZ_RACE=1 a writer thread flips words of each
// command vector while the robot checks it (racing_bytes.h).
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/robot/vr_requests.h"
#include "services/vectors/vector_layout.h"
#include "services/vr/vr_records.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/racing_bytes.h"

namespace {

// A command vector: raw bytes, or a well-formed vector whose items are bound to primitives of the
// model, with a few words overwritten and the end possibly cut.
std::vector<uint8_t> CommandVector(qbxfuzz::FuzzInput& in, const host::robot::Model& model) {
  if ((in.Byte() & 1) == 0) return in.Block(8000);
  const uint32_t items = in.Byte() % 24;
  std::vector<uint8_t> bytes(vec::CommandVectorSize(items), 0);
  VectorDataHeader* header = vec::Header(bytes.data());
  header->type = vec::kTypeCommand;
  header->infoOffset = vec::kHeaderSize;
  header->infoSize = vec::kItemInfoSize;
  header->numItems = static_cast<int32_t>(items);
  header->numItemsInUse = static_cast<int32_t>(items);
  for (uint32_t i = 0; i < items; ++i) {
    VectorItemInfo* info = vec::ItemInfo(bytes.data(), static_cast<int>(i));
    info->dataType = vec::kCommandDataTypeJoint;
    info->primitiveID = model.primitives[in.Byte() % model.primitives.size()].id;
    info->numFrames = in.Byte() % 18;
    info->frameSize = vec::kCommandFrameSize;
    info->dataOffset = vec::CommandDataOffset(items, i);
    info->dataSize = vec::kCommandItemDataSize;
    const uint32_t value = in.Word();
    for (uint32_t f = 0; f < 16; ++f)
      std::memcpy(bytes.data() + info->dataOffset + 8 * f, &value, 4);
  }
  for (int edits = in.Byte() % 8; edits > 0; --edits) {
    const size_t at = (in.Half() % bytes.size()) & ~size_t{3};
    const uint32_t word = in.Word();
    std::memcpy(bytes.data() + at, &word, std::min<size_t>(4, bytes.size() - at));
  }
  if (in.Byte() & 1) bytes.resize(in.Half() % (bytes.size() + 1));
  return bytes;
}

std::vector<uint8_t> Request(qbxfuzz::FuzzInput& in, const host::robot::Model& model) {
  if (in.Byte() & 1) return in.Block(300);
  OVRControlMessage control{};
  control.type = vr::kTypeControl;
  control.command = static_cast<int32_t>(in.Half());
  control.size = (in.Byte() & 7) ? static_cast<int32_t>(in.Byte() % (vr::kControlDataSize + 1))
                                 : static_cast<int32_t>(in.Word());
  const std::vector<uint8_t> body = in.Block(vr::kControlDataSize);
  if (!body.empty()) std::memcpy(control.data, body.data(), body.size());
  const int32_t id = model.primitives[in.Byte() % model.primitives.size()].id;
  std::memcpy(control.data, &id, sizeof id);
  std::vector<uint8_t> bytes(sizeof control);
  std::memcpy(bytes.data(), &control, sizeof control);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qbxfuzz::FuzzInput in(data, size);
  const host::robot::Model& model =
      *host::robot::ModelByDesign((in.Byte() & 1) ? "QBX-120" : "QBX-110");
  host::robot::SimulatedRobot sim(model, nullptr);
  std::vector<std::vector<uint8_t>> queued;  // a region stays with the robot until played
  std::vector<uint8_t> frame(vec::SensorFrameVectorSize(static_cast<uint32_t>(model.sensorItems)));
  uint64_t handle = 0;
  for (int steps = 0; !in.Done() && steps < 200; ++steps) {
    switch (in.Byte() % 4) {
      case 0: {
        const std::vector<uint8_t> request = Request(in, model);
        host::robot::AnswerRequest(sim, in.Byte() % 12, request.data(), request.size());
        break;
      }
      case 1: {
        queued.push_back(CommandVector(in, model));
        std::vector<uint8_t>& vector = queued.back();
        bool taken = false;
        {
          // In the racing-writer mode the engine rewrites its vector while the robot checks it.
          const qbxfuzz::RacingBytes race(in, vector.data(), vector.size());
          taken = sim.QueueCommandVector(++handle, vector.data(), vector.size());
        }
        if (!taken) queued.pop_back();
        break;
      }
      default:
        for (int n = in.Byte() % 64; n > 0; --n) {
          sim.Tick();
          if (sim.FrameComplete()) sim.WriteSensorFrame(frame.data());
        }
    }
  }
  return 0;
}
