// Bounded reading of a received sensor-frame vector, shared by the two sensing objects (Gravix and
// Rangix). The vector lies in a region another object made, so every offset it carries is checked
// against the region's size before it is followed; a frame that lacks an item the reader needs is
// refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "objects/gravix/sensing_model.h"
#include "services/vectors/vector_layout.h"

// Samples of one item in a sensor frame (8 ms apart).
inline constexpr int kSamplesPerSensorItem = 4;

class SensorFrameView {
 public:
  SensorFrameView(const void* base, size_t size) : base_(static_cast<const uint8_t*>(base)), size_(size) {
    if (base_ == nullptr || size_ < vec::kHeaderSize) return;
    const VectorDataHeader* header = vec::Header(base_);
    if (header->type != vec::kTypeSensorFrame || header->infoOffset != vec::kHeaderSize ||
        header->infoSize != vec::kItemInfoSize || header->numItems < 1) {
      return;
    }
    const uint64_t infoEnd =
        vec::kHeaderSize + static_cast<uint64_t>(header->numItems) * vec::kItemInfoSize;
    if (infoEnd > size_) return;
    numItems_ = header->numItems;
  }

  // A sensor frame with at least one item whose item table lies inside the region.
  bool Valid() const { return numItems_ > 0; }

  // Whether the item exists and its first four samples lie inside the region.
  bool Has(int item) const {
    if (item < 0 || item >= numItems_) return false;
    const VectorItemInfo* info = vec::ItemInfo(base_, item);
    const uint64_t end = static_cast<uint64_t>(info->dataOffset) +
                         uint64_t{kSamplesPerSensorItem} * sizeof(OSensorFrameSample);
    return info->frameSize == sizeof(OSensorFrameSample) && end <= size_;
  }

  // Frame number of the first sample of item 0 (Valid() frames only).
  int32_t FrameNumber() const { return vec::ItemInfo(base_, 0)->frameNumber; }

  // Sample s (0..3) of an item for which Has() holds.
  OSensorFrameSample Sample(int item, int s) const {
    OSensorFrameSample sample;
    std::memcpy(&sample, SampleBytes(item, s), sizeof sample);
    return sample;
  }
  int32_t Value(int item, int s) const { return Sample(item, s).value; }
  // The signed 16-bit drive field at byte 6 of a sample record.
  int16_t Drive(int item, int s) const {
    int16_t drive;
    std::memcpy(&drive, SampleBytes(item, s) + 6, sizeof drive);
    return drive;
  }

 private:
  const uint8_t* SampleBytes(int item, int s) const {
    return base_ + vec::ItemInfo(base_, item)->dataOffset +
           static_cast<size_t>(s) * sizeof(OSensorFrameSample);
  }

  const uint8_t* base_;
  size_t size_;
  int32_t numItems_ = 0;
};
