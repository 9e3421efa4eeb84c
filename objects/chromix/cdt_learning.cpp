// Learning a colour table from the camera image: the most saturated pixel of a sparse grid whose
// colour lies in the seed's neighbourhood becomes the centre of the new limits.
#include <cstdlib>

#include "objects/chromix/cdt_manager.h"

namespace {

// The shift is the lowest bit of the wanted byte: 24 and 16 give band 1's upper and lower limit, 8
// and 0 those of band 2.
uint32_t Byte(uint32_t row, int shift) { return (row >> shift) & 0xffu; }

// upper + margin, at most 255; lower - margin, at least 0.
void Widen(int* upper, int* lower, int margin) {
  *upper = *upper + margin >= 256 ? 255 : *upper + margin;
  *lower = *lower > margin ? *lower - margin : 0;
}

}  // namespace

// City-block distance from the neutral colour (128, 128): 200 and 100 give 72 + 28 = 100.
int CdtManager::Saturation(int a, int b) { return std::abs(a - 128) + std::abs(b - 128); }

bool CdtManager::IsSaturated(int a, int b) { return Saturation(a, b) >= 48; }

// The limits are meant for InRange, which excludes both ends: a seed of 103 admits 1 to 127, a
// seed of 104 admits 81 to 175, and 256 as upper limit lets 255 through.
void CdtManager::LearnRange(int v, int* lo, int* hi) {
  if (v <= 103) {
    *lo = 0;
    *hi = 128;
  } else if (v <= 152) {
    *lo = 80;
    *hi = 176;
  } else if (v <= 176) {
    *lo = 128;
    *hi = 256;
  } else {
    *lo = 152;
    *hi = 256;
  }
}

// A fifth of the distance from neutral, cut to a whole number; the floor of 16 holds for distances
// up to 84, and 218 gives 18.
int CdtManager::LearnMargin(int v) {
  const int margin = static_cast<int>(std::abs(v - 128) * 0.2);
  return margin < 16 ? 16 : margin;
}

void CdtManager::LearnColourTable(PendingCdtTable* table, const OFbkImage& band0,
                                  const OFbkImage& band2, const OFbkImage& band1) const {
  // Only the first row serves as the seed; the other rows are overwritten at the end without being
  // read.
  const uint32_t seed = table->rows[0];
  int upper1 = static_cast<int>(Byte(seed, 24));
  int lower1 = static_cast<int>(Byte(seed, 16));
  int upper2 = static_cast<int>(Byte(seed, 8));
  int lower2 = static_cast<int>(Byte(seed, 0));
  const int mid1 = (upper1 + lower1) / 2;
  const int mid2 = (upper2 + lower2) / 2;

  int lo1 = 0, hi1 = 256, lo2 = 0, hi2 = 256;
  // A seed close to neutral names no clear hue, so the search then keeps the wide limits set
  // above.
  if (IsSaturated(mid1, mid2)) {
    LearnRange(mid1, &lo1, &hi1);
    LearnRange(mid2, &lo2, &hi2);
  }

  // Starting below zero lets even a fully neutral pixel, saturation 0, count as found.
  int best = -1;
  int p1 = 0, p2 = 0;
  if (band1.Pointer() != nullptr && band2.Pointer() != nullptr) {
    const int w = band0.Width();
    const int h = band0.Height();
    const int stride = band0.Stride();
    for (int r = 8; r < h - 8; r += 4) {
      for (int x = 16; x < w - 16; x += 4) {
        const int offset = r * stride + x;
        const int v1 = band1.Pointer()[offset];
        const int v2 = band2.Pointer()[offset];
        if (!InRange(v1, lo1, hi1) || !InRange(v2, lo2, hi2)) continue;
        const int s = Saturation(v1, v2);
        // The strict comparison keeps the first of equally saturated pixels in scan order.
        if (s > best) {
          best = s;
          p1 = v1;
          p2 = v2;
        }
      }
    }
  }

  // With no candidate, as when a band is missing or the image is too small for the grid, the
  // seed's own limits are widened by 16.
  int m1 = 16, m2 = 16;
  if (best >= 0) {
    upper1 = lower1 = p1;
    upper2 = lower2 = p2;
    m1 = LearnMargin(p1);
    m2 = LearnMargin(p2);
  }
  // A best pixel of (218, 100) has margins 18 and 16, which gives the limits 236/200 and 116/84
  // and the row 0xECC87454.
  Widen(&upper1, &lower1, m1);
  Widen(&upper2, &lower2, m2);
  const uint32_t row = static_cast<uint32_t>(upper1) << 24 | static_cast<uint32_t>(lower1) << 16 |
                       static_cast<uint32_t>(upper2) << 8 | static_cast<uint32_t>(lower2);
  for (uint32_t& r : table->rows) r = row;
}
