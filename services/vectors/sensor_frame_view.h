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
//
// The maker may still write the region while it is read. Every call copies the header or item
// info it needs once and uses only that copy, and Sample checks its own copy again before it
// reads: a sample whose item info changed since the check to lie outside the region reads as
// zeros, never as bytes beyond the region.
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
    const auto header = vec::ReadOnce<VectorDataHeader>(base_);
    if (header.infoOffset != vec::kHeaderSize || header.infoSize != vec::kItemInfoSize ||
        header.numItems < 1) {
      return;
    }
    const uint64_t infoEnd =
        vec::kHeaderSize + static_cast<uint64_t>(header.numItems) * vec::kItemInfoSize;
    if (infoEnd > size_) return;
    numItems_ = header.numItems;
    sensorFrame_ = header.type == vec::kTypeSensorFrame;
  }

  // Items of a vector whose item table lies inside the region, whatever its type; else 0.
  int32_t Items() const { return numItems_; }

  // A sensor frame with at least one item whose item table lies inside the region.
  bool Valid() const { return sensorFrame_ && numItems_ > 0; }

  // Whether the item exists and its first n samples lie inside the region.
  bool Fits(int item, int n = kSamplesPerSensorItem) const {
    return Listed(item) && n >= 0 && SamplesFit(Info(item), n);
  }

  // Fits, and the item's samples are sensor samples.
  bool Has(int item, int n = kSamplesPerSensorItem) const {
    if (!Listed(item) || n < 0) return false;
    const VectorItemInfo info = Info(item);
    return SamplesFit(info, n) && info.frameSize == sizeof(OSensorFrameSample);
  }

  // A copy of the item info of an item below Items().
  VectorItemInfo Info(int item) const {
    return vec::ReadOnce<VectorItemInfo>(vec::ItemInfo(base_, item));
  }

  // Frame number of the first sample of item 0 (frames with Items() > 0 only).
  int32_t FrameNumber() const { return Info(0).frameNumber; }

  // Sample s of an item whose first s + 1 samples Fits() accepted; zeros when the item info has
  // changed since to lie outside the region.
  OSensorFrameSample Sample(int item, int s) const {
    OSensorFrameSample sample{};
    if (!Listed(item) || s < 0) return sample;
    const VectorItemInfo info = Info(item);
    if (!SamplesFit(info, s + 1)) return sample;
    std::memcpy(&sample, base_ + info.dataOffset + static_cast<size_t>(s) * sizeof sample,
                sizeof sample);
    return sample;
  }
  int32_t Value(int item, int s) const { return Sample(item, s).value; }
  // The signed 16-bit drive field at byte 6 of a sample record.
  int16_t Drive(int item, int s) const {
    const OSensorFrameSample sample = Sample(item, s);
    int16_t drive;
    std::memcpy(&drive, reinterpret_cast<const uint8_t*>(&sample) + 6, sizeof drive);
    return drive;
  }

 private:
  bool Listed(int item) const { return item >= 0 && item < numItems_; }
  bool SamplesFit(const VectorItemInfo& info, int n) const {
    const uint64_t end =
        static_cast<uint64_t>(info.dataOffset) + uint64_t(n) * sizeof(OSensorFrameSample);
    return end <= size_;
  }

  const uint8_t* base_;
  size_t size_;
  int32_t numItems_ = 0;
  bool sensorFrame_ = false;
};
