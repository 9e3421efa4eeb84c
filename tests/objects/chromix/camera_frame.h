// A camera frame vector for the tests: the colour layer (format 19, or 24 with six bands a row)
// and the detection plane (format 20) of one size, laid out the way the camera writes them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "services/values/ofbk_image.h"

namespace chromixtest {

class CameraFrame {
 public:
  CameraFrame(int width, int height, int32_t frameNumber = 0,
              int32_t colourFormat = kFbkFormatThreeBands)
      : width_(width), height_(height), bands_(colourFormat == kFbkFormatSixBands ? 6 : 3) {
    const uint32_t colourBytes = FbkLayerBytes(colourFormat, width, height);
    const uint32_t planeBytes = FbkLayerBytes(kFbkFormatPlane, width, height);
    bytes_.assign(kFbkHeaderAndLayersSize + colourBytes + planeBytes, 0);
    OFbkImageInfo colour{colourFormat, 0,     frameNumber, kFbkHeaderAndLayersSize,
                         colourBytes,  width, height,      0};
    OFbkImageInfo plane{kFbkFormatPlane, 0,     frameNumber, kFbkHeaderAndLayersSize + colourBytes,
                        planeBytes,      width, height,      0};
    SetLayer(kFbkColourLayer, colour);
    SetLayer(kFbkDetectionLayer, plane);
  }

  OFbkImageInfo Layer(int i) const {
    OFbkImageInfo info;
    std::memcpy(&info, bytes_.data() + kFbkLayerInfoOffset + i * sizeof info, sizeof info);
    return info;
  }
  void SetLayer(int i, const OFbkImageInfo& info) {
    std::memcpy(bytes_.data() + kFbkLayerInfoOffset + i * sizeof info, &info, sizeof info);
  }

  // Band 0 to 2, or, in a six-band row, its fourth to sixth slice (3 to 5).
  uint8_t& Band(int band, int row, int x) {
    return bytes_[Layer(kFbkColourLayer).dataOffset + row * bands_ * width_ + band * width_ + x];
  }
  uint8_t& Plane(int row, int x) {
    return bytes_[Layer(kFbkDetectionLayer).dataOffset + row * width_ + x];
  }
  void FillBand(int band, uint8_t value) {
    for (int r = 0; r < height_; ++r) {
      for (int x = 0; x < width_; ++x) Band(band, r, x) = value;
    }
  }
  // Sets the channel bit over rows r0..r1 and columns x0..x1 (inclusive).
  void MarkBlob(int channel, int r0, int r1, int x0, int x1) {
    for (int r = r0; r <= r1; ++r) {
      for (int x = x0; x <= x1; ++x) Plane(r, x) |= static_cast<uint8_t>(1u << channel);
    }
  }
  // Tag row words: 0 the tag, 1 the counts of channels 4-7, 2 those of channels 0-3.
  void SetTag(uint32_t tag, uint32_t counts47, uint32_t counts03) {
    const uint32_t words[3] = {tag, counts47, counts03};
    std::memcpy(&Plane(height_ - 1, 0), words, sizeof words);
  }

  OFbkImage View(int band) {
    const int layer = band == 3 ? kFbkDetectionLayer : kFbkColourLayer;
    const OFbkImageInfo info = Layer(layer);
    return OFbkImage(info, bytes_.data() + info.dataOffset, band);
  }
  uint8_t* Pixels(int layer) { return bytes_.data() + Layer(layer).dataOffset; }

  std::vector<uint8_t>& Bytes() { return bytes_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_;
  int height_;
  int bands_;
  std::vector<uint8_t> bytes_;
};

}  // namespace chromixtest
