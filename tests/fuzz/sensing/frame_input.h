// Sensor-frame vectors made from fuzz input, as the robot's sensor subject would send them. Half
// the frames are raw bytes; the other half start from a well-formed vector (its header, item table
// and samples) with a few words overwritten and the end possibly cut, so that the readers' deeper
// paths are reached as well as their checks.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "services/vectors/vector_layout.h"
#include "tests/fuzz/fuzz_input.h"

namespace qbxfuzz {

inline std::vector<uint8_t> SensorFrameFromInput(FuzzInput& in, int32_t frameNumber) {
  if ((in.Byte() & 1) == 0) return in.Block(20000);
  const uint32_t items = in.Byte() % 40;
  std::vector<uint8_t> bytes(vec::SensorFrameVectorSize(items), 0);
  uint8_t* base = bytes.data();
  VectorDataHeader* header = vec::Header(base);
  header->type = vec::kTypeSensorFrame;
  header->infoOffset = vec::kHeaderSize;
  header->infoSize = vec::kItemInfoSize;
  header->numItems = static_cast<int32_t>(items);
  header->numItemsInUse = static_cast<int32_t>(items);
  for (uint32_t i = 0; i < items; ++i) {
    VectorItemInfo* info = vec::ItemInfo(base, static_cast<int>(i));
    info->frameNumber = frameNumber;
    info->numFrames = 4;
    info->frameSize = vec::kSensorFrameSize;
    info->dataOffset = vec::SensorDataOffset(items, i);
    info->dataSize = vec::kSensorItemDataSize;
    // The first sample's value comes from the input; the others repeat it.
    const uint32_t value = in.Word();
    for (int s = 0; s < 4; ++s) std::memcpy(base + info->dataOffset + s * vec::kSensorFrameSize, &value, 4);
  }
  for (int edits = in.Byte() % 8; edits > 0; --edits) {
    const size_t at = (in.Half() % bytes.size()) & ~size_t{3};
    const uint32_t word = in.Word();
    std::memcpy(base + at, &word, std::min<size_t>(4, bytes.size() - at));
  }
  if (in.Byte() & 1) bytes.resize(in.Half() % (bytes.size() + 1));
  return bytes;
}

}  // namespace qbxfuzz
