#include "objects/postra/sensor_reading.h"

#include "objects/postra/joint_table.h"
#include "services/vectors/sensor_frame_view.h"

namespace postra {
namespace {

// The first word of item i's first sample, when the item and that sample lie inside the region.
bool FirstValue(const SensorFrameView& frame, int item, int32_t* value) {
  if (!frame.Fits(item, 1)) return false;
  *value = frame.Value(item, 0);
  return true;
}

}  // namespace

bool ReadSensorFrame(const void* base, size_t size, int32_t model, SensorReading* out) {
  const SensorFrameView frame(base, size);
  if (!frame.Valid()) return false;
  SensorReading r{};
  r.frameNumber = frame.Info(0).frameNumber;
  r.frameCount = frame.Info(0).numFrames;
  for (int j = 0; j < kNumJoints; ++j) {
    const int item = MeasuredAngleItem(model, j);
    if (item >= 0 && !FirstValue(frame, item, &r.angle[j])) return false;
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (!FirstValue(frame, kAccelItem[axis], &r.accel[axis])) return false;
  }
  *out = r;
  return true;
}

}  // namespace postra
