/*
 * Lays out a zeroed sensor-frame vector and then writes single fields into it in place. The
 * setters return the builder for chaining, and a later call overwrites an earlier one.
 */
#include "tests/objects/gravix/sensor_frame_builder.h"

#include <cmath>
#include <cstring>

SensorFrameBuilder::SensorFrameBuilder(int items) : bytes_(vec::SensorFrameVectorSize(items), 0) {
  VectorDataHeader* h = vec::Header(bytes_.data());
  h->type = vec::kTypeSensorFrame;
  h->infoOffset = vec::kHeaderSize;
  h->infoSize = vec::kItemInfoSize;
  h->numItems = items;
  h->numItemsInUse = items;
  for (int i = 0; i < items; ++i) {
    VectorItemInfo* info = vec::ItemInfo(bytes_.data(), i);
    info->numFrames = 4;
    info->frameSize = vec::kSensorFrameSize;
    info->dataOffset = vec::SensorDataOffset(items, i);
    info->dataSize = vec::kSensorItemDataSize;
  }
}

// A sample takes 16 bytes. Its value fills bytes 0 to 3 and the drive bytes 6 and 7, so Value and
// Drive can be called in either order. The item must be below the count given to the constructor.
uint8_t* SensorFrameBuilder::SampleBytes(int item, int sample) {
  return bytes_.data() + vec::ItemInfo(bytes_.data(), item)->dataOffset + 16 * sample;
}

SensorFrameBuilder& SensorFrameBuilder::Frame(int32_t frameNumber) {
  vec::ItemInfo(bytes_.data(), 0)->frameNumber = frameNumber;
  return *this;
}

SensorFrameBuilder& SensorFrameBuilder::Value(int item, int sample, int32_t value) {
  std::memcpy(SampleBytes(item, sample), &value, sizeof value);
  return *this;
}

SensorFrameBuilder& SensorFrameBuilder::Value(int item, int32_t value) {
  for (int s = 0; s < 4; ++s) Value(item, s, value);
  return *this;
}

SensorFrameBuilder& SensorFrameBuilder::Drive(int item, int16_t drive) {
  std::memcpy(SampleBytes(item, 0) + 6, &drive, sizeof drive);
  return *this;
}

SensorFrameBuilder& SensorFrameBuilder::Accel(double a, double b, double c) {
  // Rounds to the nearest unit: -1.0 becomes -9806650. The builder needs at least 31 items for
  // this call.
  Value(28, static_cast<int32_t>(std::lround(a * 9806650.0)));
  Value(29, static_cast<int32_t>(std::lround(b * 9806650.0)));
  return Value(30, static_cast<int32_t>(std::lround(c * 9806650.0)));
}

SensorFrameBuilder& SensorFrameBuilder::Paws(int32_t model, bool down) {
  const int items120[4] = {18, 10, 22, 14}, itemsOther[4] = {19, 11, 23, 15};
  for (int i = 0; i < 4; ++i)
    Value(model == kSensingModelQbx120 ? items120[i] : itemsOther[i], down ? 1 : 0);
  return *this;
}
