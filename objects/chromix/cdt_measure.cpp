// Measuring the eight detection channels in one camera frame: the hardware pixel count from the
// tag row, and for measuring channels the blob found in luminance-weighted column and row sums and
// the brightness below the blob.
#include <cstring>

#include "objects/chromix/cdt_manager.h"

namespace {

uint32_t Word(const uint8_t* p) {
  // Copying the bytes avoids any demand on the alignment of the tag row.
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Channels 0-3 count in the bytes of tag word 2, channels 4-7 in those of tag word 1.
uint32_t HardwareCount(const uint8_t* tagRow, int channel) {
  // Channel 5 uses the word at byte 4 and a shift of 8, that is bits 8 to 15.
  const uint32_t word = channel < 4 ? Word(tagRow + 8) : Word(tagRow + 4);
  return (word >> (8 * (channel % 4))) & 0xffu;
}

}  // namespace

// Each pixel with the channel's bit set adds its luminance to its column and row, so bright pixels
// weigh more than dark ones. A border of four pixels is left out and its sums stay zero.
void CdtManager::BuildHistograms(int width, int rows, int band0Skip, uint8_t bit,
                                 const uint8_t* plane, const uint8_t* band0) {
  std::memset(columnSums_, 0, sizeof(uint32_t) * static_cast<size_t>(width));
  // One entry more than the image rows is cleared, because the row scan later covers the tag row
  // too.
  std::memset(rowSums_, 0, sizeof(uint32_t) * static_cast<size_t>(rows + 1));
  for (int r = 4; r < rows - 4; ++r) {
    for (int x = 4; x < width - 4; ++x) {
      if ((plane[r * width + x] & bit) == 0) continue;
      // Band 0 has its own row pitch, so the index into the plane cannot be reused.
      const uint8_t luminance = band0[r * (width + band0Skip) + x];
      columnSums_[x] += luminance;
      rowSums_[r] += luminance;
      if (luminance > blobMax_) blobMax_ = luminance;
    }
  }
}

// Finds the largest sum, then walks outwards to the first sum below 5 on either side; those two
// positions lie just outside the blob. Sums of 9, 50 and 7 at 9 to 11 among zeros give left 8 and
// right 12, so centre 20 and extent 7.
void CdtManager::FindBlobExtent(const uint32_t* sums, int n, int32_t* centre, int32_t* extent) {
  int peak = -1;
  for (int p = 4; p < n - 4; ++p) {
    if (sums[p] > 0 && (peak < 0 || sums[p] > sums[peak])) peak = p;
  }
  // A found blob has a centre above 0, as the peak is at least 4, so 0 can mean that nothing was
  // found.
  if (peak < 0) {
    *centre = 0;
    *extent = 0;
    return;
  }
  int right = peak + 1;
  // The walk includes the peak itself: a lone peak of 3 at position 10 gives right 10, left 9,
  // centre 19 and extent 1.
  for (int q = peak; q < n; ++q) {
    if (sums[q] < 5) {
      right = q;
      break;
    }
  }
  int left = peak - 1;
  for (int q = peak - 1; q >= 0; --q) {
    if (sums[q] < 5) {
      left = q;
      break;
    }
  }
  *centre = left + right;
  *extent = 2 * (right - left) - 1;
}

// Raises outsideMax_ to the brightest luminance in the rows below the blob's centre, skipping what
// lies strictly inside the given box. The caller must clear the maximum for each channel.
void CdtManager::MeasureBrightness(int width, int rows, int band0Skip, int x0, int x1, int y0,
                                   int y1, const uint8_t* band0) {
  const int cy = (y0 + y1) / 2;
  for (int r = 4; r < rows - 3; ++r) {
    if (r <= cy) continue;
    for (int x = 3; x < width - 3; ++x) {
      if (x0 < x && x < x1 && y0 < r && r < y1) continue;
      const uint8_t luminance = band0[r * (width + band0Skip) + x + 1];
      if (luminance > outsideMax_) outsideMax_ = luminance;
    }
  }
}

void CdtManager::MeasureChannels(int32_t frameNumber, int width, int height, int band0Skip,
                                 const uint8_t* plane, const uint8_t* band0) {
  // The last row holds the tag and not image data, so it is kept out of the pixel loops.
  const int rows = height - 1;
  const uint8_t* tagRow = plane + rows * width;
  const int32_t tagInfo = static_cast<int32_t>(Word(tagRow) & 0xffffu);
  for (int i = 0; i < kCdtChannels; ++i) {
    outsideMax_ = 0;
    blobMax_ = 0;
    CdtResults r{};
    r.requester = OServiceEntry{0, 0};  // channel results are addressed to nobody
    r.mode = mode_[i];
    // A missing table outranks the mode, so such a channel is never searched for a blob.
    r.status = tableValid_[i] != 1       ? kCdtNoValidTable
               : mode_[i] != kCdtMeasure ? kCdtCounted
                                         : kCdtMeasured;
    r.frameNumber = frameNumber;
    r.tagInfo = tagInfo;
    const uint32_t count = HardwareCount(tagRow, i);
    // The hardware count is in steps of 16 and the top of the step is reported: 3 gives 63. A
    // count of 0 thus gives 15, except for measured channels, where the next line makes it 0.
    r.pixelCount = static_cast<int32_t>(count * 16 + 15);
    if (r.status == kCdtMeasured && count == 0) r.pixelCount = 0;
    if (r.status == kCdtMeasured && count != 0) {
      BuildHistograms(width, rows, band0Skip, static_cast<uint8_t>(1u << i), plane, band0);
      FindBlobExtent(columnSums_, width, &r.centerX, &r.width);
      FindBlobExtent(rowSums_, height, &r.centerY, &r.height);
      // Half-pixel units are turned back into pixel positions: centre 20 and width 7 give 8 and
      // 11.
      MeasureBrightness(width, rows, band0Skip, (r.centerX - r.width / 2) / 2,
                        (r.centerX + r.width / 2) / 2, (r.centerY - r.height / 2) / 2,
                        (r.centerY + r.height / 2) / 2, band0);
      // The hardware may count pixels where no blob was found, for instance in the border; the
      // count is then reported as 0.
      if (r.centerX == 0 || r.centerY == 0) r.pixelCount = 0;
    }
    if (outsideMax_ != 0) {
      // The blob scores 100 once it reaches three fifths of the outside brightness: with 100
      // outside the mark is 60, and a blob of 45 scores 75. An outside value of 1 makes the mark
      // 0, which the comparison catches before the division.
      const int m = (3 * outsideMax_) / 5;
      r.ratio = blobMax_ >= m ? 100 : (100 * blobMax_) / m;
    }
    r.centreBand0 = centreBand0_;
    r.centreBand2 = centreBand2_;
    r.centreBand1 = centreBand1_;
    channelQueues_[i].Push(r);
  }
}
