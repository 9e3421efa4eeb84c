// Sensor-frame vectors made from fuzz input, as the robot's sensor subject would send them. Half
// the frames are raw bytes; the other half start from a well-formed vector (its header, item table
// and samples) with a few words overwritten and the end possibly cut, so that the readers' deeper
// paths are reached as well as their checks.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "services/vectors/vector_layout.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/objects/gravix/sensor_frame_builder.h"

namespace qbxfuzz {

inline std::vector<uint8_t> SensorFrameFromInput(FuzzInput& in, int32_t frameNumber) {
  if ((in.Byte() & 1) == 0) return in.Block(20000);
  const int items = in.Byte() % 40;
  SensorFrameBuilder frame(items);
  for (int i = 0; i < items; ++i) {
    vec::ItemInfo(frame.Bytes().data(), i)->frameNumber = frameNumber;
    // The first sample's value comes from the input; the others repeat it.
    frame.Value(i, static_cast<int32_t>(in.Word()));
  }
  std::vector<uint8_t> bytes = std::move(frame.Bytes());
  for (int edits = in.Byte() % 8; edits > 0; --edits) {
    const size_t at = (in.Half() % bytes.size()) & ~size_t{3};
    const uint32_t word = in.Word();
    std::memcpy(bytes.data() + at, &word, std::min<size_t>(4, bytes.size() - at));
  }
  if (in.Byte() & 1) bytes.resize(in.Half() % (bytes.size() + 1));
  return bytes;
}

}  // namespace qbxfuzz
