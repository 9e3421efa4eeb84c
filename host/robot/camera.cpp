#include "host/robot/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "services/values/ofbk_image.h"
#include "services/vectors/vector_layout.h"

namespace host::robot {

namespace {

constexpr uint32_t kColourBytes = Camera::kWidth * Camera::kHeight * 3;
constexpr uint32_t kPlaneBytes = Camera::kWidth * Camera::kHeight;
constexpr uint32_t kColourOffset = kFbkHeaderAndLayersSize;
constexpr uint32_t kPlaneOffset = kColourOffset + kColourBytes;

uint32_t Byte(uint32_t row, int shift) { return (row >> shift) & 0xffu; }

}  // namespace

bool Camera::MoveBlob(int id, int x, int y) {
  auto it = blobs_.find(id);
  if (it == blobs_.end()) return false;
  it->second.x = x;
  it->second.y = y;
  return true;
}

void Camera::SetView(int32_t tiltUrad, int32_t panUrad) {
  shiftX_ = static_cast<int>(std::lround(panUrad / kPanPerPixel));
  shiftY_ = static_cast<int>(std::lround(tiltUrad / kTiltPerPixel));
}

bool Camera::ApplyTables(const void* vector, size_t size) {
  if (vector == nullptr || size < vec::CdtVectorSize()) return false;
  // Chromix may write its vector while it is read: the header and each record are copied once.
  const auto header = vec::ReadOnce<VectorDataHeader>(vector);
  const int32_t used = header.numItemsInUse;
  if (header.type != vec::kTypeCdt || used < 0 || used > static_cast<int32_t>(vec::kCdtRecordCount))
    return false;
  for (int32_t r = 0; r < used; ++r) {
    const auto record = vec::ReadOnce<OCdtRecord>(static_cast<const uint8_t*>(vector) +
                                                  vec::kHeaderSize + r * sizeof(OCdtRecord));
    for (int c = 0; c < kChannels; ++c) {
      if ((record.channelMask & (1u << c)) == 0) continue;
      std::memcpy(tables_[c], record.rows, sizeof tables_[c]);
      tableSet_[c] = true;
    }
  }
  return true;
}

bool Camera::Matches(int channel, const CameraColour& c) const {
  if (!tableSet_[channel]) return false;
  const uint32_t row = tables_[channel][c.luminance / 8];
  return Byte(row, 16) <= c.band1 && c.band1 <= Byte(row, 24) && Byte(row, 0) <= c.band2 &&
         c.band2 <= Byte(row, 8);
}

uint8_t Camera::DetectionBits(const CameraColour& c) const {
  uint8_t bits = 0;
  for (int ch = 0; ch < kChannels; ++ch)
    if (Matches(ch, c)) bits = static_cast<uint8_t>(bits | (1u << ch));
  return bits;
}

// A blob covers the pixels whose distance from its centre is at most its radius: in row y those
// within `half` columns of the centre, half the largest whole number with half^2 <= r^2 - dy^2.
// False when the blob covers none of the row's columns.
bool Camera::Span(const CameraBlob& blob, int y, int* first, int* last) const {
  const int64_t dy = int64_t{y} - (int64_t{blob.y} + shiftY_);
  const int64_t room = int64_t{blob.radius} * blob.radius - dy * dy;
  if (room < 0) return false;
  int64_t half = static_cast<int64_t>(std::sqrt(static_cast<double>(room)));
  while (half * half > room) --half;
  while ((half + 1) * (half + 1) <= room) ++half;
  const int64_t centre = int64_t{blob.x} + shiftX_;
  const int64_t from = std::max<int64_t>(centre - half, 0);
  const int64_t to = std::min<int64_t>(centre + half, kWidth - 1);
  if (from > to) return false;
  *first = static_cast<int>(from);
  *last = static_cast<int>(to);
  return true;
}

CameraColour Camera::PixelAt(int x, int y) const {
  CameraColour colour = background_;
  for (const auto& [id, blob] : blobs_) {
    const int dx = x - (blob.x + shiftX_), dy = y - (blob.y + shiftY_);
    if (dx * dx + dy * dy <= blob.radius * blob.radius) colour = blob.colour;
  }
  return colour;
}

size_t Camera::FrameBytes() { return kPlaneOffset + kPlaneBytes; }

void Camera::Render(int32_t frameNumber, uint8_t* vector) const {
  // Every image pixel is written below: only the header, the layer records and the tag rows of
  // both layers are cleared first.
  std::memset(vector, 0, kColourOffset);
  std::memset(vector + kColourOffset + (kHeight - 1) * 3 * kWidth, 0, 3 * kWidth);
  std::memset(vector + kPlaneOffset + (kHeight - 1) * kWidth, 0, kWidth);
  VectorDataHeader* header = vec::Header(vector);
  header->regionSize = static_cast<uint32_t>(FrameBytes());
  header->infoOffset = kFbkLayerInfoOffset;
  header->infoSize = sizeof(OFbkImageInfo);
  header->numItems = kFbkLayerCount;
  header->numItemsInUse = kFbkLayerCount;
  const OFbkImageInfo colour{kFbkFormatThreeBands, 0,      frameNumber, kColourOffset,
                             kColourBytes,         kWidth, kHeight,     0};
  const OFbkImageInfo plane{kFbkFormatPlane, 0,      frameNumber, kPlaneOffset,
                            kPlaneBytes,     kWidth, kHeight,     0};
  std::memcpy(vector + kFbkLayerInfoOffset + kFbkColourLayer * sizeof colour, &colour,
              sizeof colour);
  std::memcpy(vector + kFbkLayerInfoOffset + kFbkDetectionLayer * sizeof plane, &plane,
              sizeof plane);

  // Each pixel shows the background or one blob: the palette holds their colours and detection
  // bits, worked out once per frame. A row no blob reaches is filled whole with the background;
  // only the blobs in view are looked at row by row, so the cost follows what the frame shows.
  std::vector<CameraColour> colours{background_};
  std::vector<std::pair<const CameraBlob*, uint32_t>> inView;  // and their palette entries
  for (const auto& [id, blob] : blobs_) {
    colours.push_back(blob.colour);
    if (InView(blob)) inView.emplace_back(&blob, static_cast<uint32_t>(colours.size() - 1));
  }
  std::vector<uint8_t> bits(colours.size());
  for (size_t k = 0; k < colours.size(); ++k) bits[k] = DetectionBits(colours[k]);
  std::vector<uint32_t> pixels(colours.size(), 0);
  uint32_t index[kWidth];
  for (int y = 0; y < kHeight - 1; ++y) {
    uint8_t* row = vector + kColourOffset + y * 3 * kWidth;
    uint8_t* detection = vector + kPlaneOffset + y * kWidth;
    bool covered = false;
    for (const auto& [blob, k] : inView) {
      int first = 0, last = 0;
      if (!Span(*blob, y, &first, &last)) continue;
      if (!covered) std::fill(index, index + kWidth, 0u);
      covered = true;
      std::fill(index + first, index + last + 1, k);
    }
    if (!covered) {
      std::memset(row, background_.luminance, kWidth);
      std::memset(row + kWidth, background_.band1, kWidth);
      std::memset(row + 2 * kWidth, background_.band2, kWidth);
      std::memset(detection, bits[0], kWidth);
      pixels[0] += kWidth;
      continue;
    }
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t k = index[x];
      const CameraColour& c = colours[k];
      row[x] = c.luminance;
      row[kWidth + x] = c.band1;
      row[2 * kWidth + x] = c.band2;
      detection[x] = bits[k];
      ++pixels[k];
    }
  }
  uint32_t counts[kChannels] = {};
  for (size_t k = 0; k < colours.size(); ++k) {
    for (int ch = 0; ch < kChannels; ++ch)
      if (bits[k] & (1u << ch)) counts[ch] += pixels[k];
  }
  uint32_t tag[3] = {static_cast<uint32_t>(frameNumber) & 0xffffu, 0, 0};
  for (int ch = 0; ch < kChannels; ++ch) {
    const uint32_t count = counts[ch] / 16 > 255 ? 255 : counts[ch] / 16;
    tag[ch < 4 ? 2 : 1] |= count << (8 * (ch % 4));
  }
  std::memcpy(vector + kPlaneOffset + (kHeight - 1) * kWidth, tag, sizeof tag);
}

// Whether any image pixel lies within the blob's radius of its centre, as seen from the view: its
// bounding box meets the image rows 0 to kHeight - 2 and the columns.
bool Camera::InView(const CameraBlob& blob) const {
  const int64_t x = int64_t{blob.x} + shiftX_, y = int64_t{blob.y} + shiftY_;
  const int64_t r = std::abs(int64_t{blob.radius});  // a span is as wide either way
  return x + r >= 0 && x - r <= kWidth - 1 && y + r >= 0 && y - r <= kHeight - 2;
}

}  // namespace host::robot
