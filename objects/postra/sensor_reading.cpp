#include "objects/postra/sensor_reading.h"

#include <cstring>

#include "objects/postra/joint_table.h"
#include "services/vectors/vector_layout.h"

namespace postra {
namespace {

// The first word of item i's first sample, when the item and that sample lie inside the region.
bool FirstValue(const void* base, size_t size, int32_t numItems, int item, int32_t* value) {
  if (item < 0 || item >= numItems) return false;
  const VectorItemInfo* info = vec::ItemInfo(base, item);
  const uint64_t end = static_cast<uint64_t>(info->dataOffset) + sizeof(OSensorFrameSample);
  if (end > size) return false;
  std::memcpy(value, static_cast<const uint8_t*>(base) + info->dataOffset, sizeof *value);
  return true;
}

}  // namespace

bool ReadSensorFrame(const void* base, size_t size, int32_t model, SensorReading* out) {
  if (base == nullptr || size < vec::kHeaderSize) return false;
  const VectorDataHeader* header = vec::Header(base);
  if (header->type != vec::kTypeSensorFrame || header->infoOffset != vec::kHeaderSize ||
      header->infoSize != vec::kItemInfoSize || header->numItems < 0) {
    return false;
  }
  const int32_t n = header->numItems;
  if (vec::kHeaderSize + static_cast<uint64_t>(n) * vec::kItemInfoSize > size) return false;
  if (n < 1) return false;

  SensorReading r{};
  r.frameNumber = vec::ItemInfo(base, 0)->frameNumber;
  r.frameCount = vec::ItemInfo(base, 0)->numFrames;
  for (int j = 0; j < kNumJoints; ++j) {
    const int item = MeasuredAngleItem(model, j);
    if (item >= 0 && !FirstValue(base, size, n, item, &r.angle[j])) return false;
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (!FirstValue(base, size, n, kAccelItem[axis], &r.accel[axis])) return false;
  }
  *out = r;
  return true;
}

}  // namespace postra
