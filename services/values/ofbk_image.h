// Camera frames: the layer records of a camera frame vector and OFbkImage, a view of one band of
// one layer.
//
// A camera frame vector (made by the virtual robot) is the 192-byte vector header followed by
// kFbkLayerCount layer records of 32 bytes; each record's pixels lie at the vector's base plus its
// data offset. Pixel rows interleave the bands: a row holds its bands one after the other, each
// `width` bytes. The camera writes these layers:
//   layer 1  format 19: three bands (0 luminance, 1 and 2 colour), the detection plane's size
//   layer 3  format 20: the colour detection plane (band 3), one byte per pixel with bit i set
//            where channel i's table matches; its last row is the tag row
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kFbkFormatThreeBands = 19;
inline constexpr int32_t kFbkFormatPlane = 20;
inline constexpr int32_t kFbkFormatSixBands = 24;

inline constexpr uint32_t kFbkLayerInfoOffset = 192;
inline constexpr int kFbkLayerCount = 4;
inline constexpr int kFbkColourLayer = 1;
inline constexpr int kFbkDetectionLayer = 3;

// Layer record, made by the platform.
struct OFbkImageInfo {
  int32_t format;       // 0
  int32_t reserved1;    // 4
  int32_t frameNumber;  // 8: the sensor frame at which the image was taken
  uint32_t dataOffset;  // 12: from the vector's base
  uint32_t dataSize;    // 16: bytes of pixels
  int32_t width;        // 20
  int32_t height;       // 24
  int32_t reserved7;    // 28
};
static_assert(sizeof(OFbkImageInfo) == 32);
static_assert(offsetof(OFbkImageInfo, reserved1) == 4);
static_assert(offsetof(OFbkImageInfo, frameNumber) == 8);
static_assert(offsetof(OFbkImageInfo, dataOffset) == 12);
static_assert(offsetof(OFbkImageInfo, dataSize) == 16);
static_assert(offsetof(OFbkImageInfo, width) == 20);
static_assert(offsetof(OFbkImageInfo, height) == 24);
static_assert(offsetof(OFbkImageInfo, reserved7) == 28);

inline constexpr uint32_t kFbkHeaderAndLayersSize =
    kFbkLayerInfoOffset + kFbkLayerCount * sizeof(OFbkImageInfo);

// Bytes of a layer's pixels: its rows hold the format's bands side by side.
constexpr uint32_t FbkLayerBytes(int32_t format, int32_t width, int32_t height) {
  const uint32_t bands = format == kFbkFormatSixBands     ? 6u
                         : format == kFbkFormatThreeBands ? 3u
                         : format == kFbkFormatPlane      ? 1u
                                                          : 0u;
  return bands * static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
}

class OFbkImage {
 public:
  OFbkImage() = default;
  // A view of `band` of the layer whose pixels start at `data`; null for a band the format lacks.
  OFbkImage(const OFbkImageInfo& info, uint8_t* data, int band);

  uint8_t* Pointer() const { return pointer_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Skip() const { return skip_; }
  // Bytes from one row of the band to the next.
  int Stride() const { return width_ + skip_; }
  // The 32-bit word at the start of the band's last row (the tag row of the detection plane).
  uint32_t GetTagInfo() const;

 private:
  uint8_t* pointer_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t skip_ = 0;
};
