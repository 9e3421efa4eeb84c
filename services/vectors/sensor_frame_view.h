// Bounded reading of a received sensor-frame vector, the one reader of every object that takes
// sensor frames. The vector lies in a region another object made, so every offset it carries is
// checked against the region's size before it is followed.
//
// The checks come in layers, so that each reader refuses what it always refused:
// - Items(): the item table (at least one item) lies inside the region; the vector's type is not
//   looked at.
// - Valid(): the same, and the vector is a sensor frame.
// - Fits(item, n): the item exists and its first n samples lie inside the region.
// - Has(item, n): Fits, and the item's samples are sensor samples (16 bytes each).
// Info, FrameNumber, Sample, Value and Drive may be used only on what these checks accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "services/vectors/vector_layout.h"

// Samples of one item in a sensor frame (8 ms apart).
inline constexpr int kSamplesPerSensorItem = 4;

class SensorFrameView {
 public:
  SensorFrameView(const void* base, size_t size)
      : base_(static_cast<const uint8_t*>(base)), size_(size) {
    if (base_ == nullptr || size_ < vec::kHeaderSize) return;
    const VectorDataHeader* header = vec::Header(base_);
    if (header->infoOffset != vec::kHeaderSize || header->infoSize != vec::kItemInfoSize ||
        header->numItems < 1) {
      return;
    }
    const uint64_t infoEnd =
        vec::kHeaderSize + static_cast<uint64_t>(header->numItems) * vec::kItemInfoSize;
    if (infoEnd > size_) return;
    numItems_ = header->numItems;
    sensorFrame_ = header->type == vec::kTypeSensorFrame;
  }

  // Items of a vector whose item table lies inside the region, whatever its type; else 0.
  int32_t Items() const { return numItems_; }

  // A sensor frame with at least one item whose item table lies inside the region.
  bool Valid() const { return sensorFrame_ && numItems_ > 0; }

  // Whether the item exists and its first n samples lie inside the region.
  bool Fits(int item, int n = kSamplesPerSensorItem) const {
    if (item < 0 || item >= numItems_ || n < 0) return false;
    const uint64_t end =
        static_cast<uint64_t>(Info(item).dataOffset) + uint64_t(n) * sizeof(OSensorFrameSample);
    return end <= size_;
  }

  // Fits, and the item's samples are sensor samples.
  bool Has(int item, int n = kSamplesPerSensorItem) const {
    return Fits(item, n) && Info(item).frameSize == sizeof(OSensorFrameSample);
  }

  // Item info of an item below Items().
  const VectorItemInfo& Info(int item) const { return *vec::ItemInfo(base_, item); }

  // Frame number of the first sample of item 0 (frames with Items() > 0 only).
  int32_t FrameNumber() const { return Info(0).frameNumber; }

  // Sample s of an item whose first s + 1 samples Fits() accepted.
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
    return base_ + Info(item).dataOffset + static_cast<size_t>(s) * sizeof(OSensorFrameSample);
  }

  const uint8_t* base_;
  size_t size_;
  int32_t numItems_ = 0;
  bool sensorFrame_ = false;
};
