/*
 * Turns a layer record and a band number into a strided view in which width plus skip spans one
 * interleaved row; a band the format lacks leaves the pointer null.
 */
#include "services/values/ofbk_image.h"

#include <cstring>

OFbkImage::OFbkImage(const OFbkImageInfo& info, uint8_t* data, int band)
    : width_(info.width), height_(info.height) {
  switch (info.format) {
    case kFbkFormatThreeBands:
      skip_ = 2 * width_;
      if (band >= 0 && band <= 2) pointer_ = data + band * width_;
      break;
    case kFbkFormatSixBands:
      skip_ = 5 * width_;
      if (band >= 0 && band <= 2) pointer_ = data + band * width_;
      // This format has no band 3, so bands 4 to 6 close the gap: band 5 starts at data + 4 *
      // width_.
      if (band >= 4 && band <= 6) pointer_ = data + (band - 1) * width_;
      break;
    case kFbkFormatPlane:
      skip_ = 0;
      if (band == 3) pointer_ = data;
      break;
    default: break;
  }
}

uint32_t OFbkImage::GetTagInfo() const {
  uint32_t word;
  // Needs a non-null pointer and at least one row.
  std::memcpy(&word, pointer_ + (width_ + skip_) * (height_ - 1), sizeof word);
  return word;
}
