#include "objects/gravix/touch_detection.h"

namespace gravix {
namespace {

constexpr int32_t kTouchWindow = 48;
constexpr int32_t kFireBelow = 1;
constexpr int32_t kTouchThreshold = -480;
// Angle range (microradians) in which a leg joint's drive counts.
constexpr int32_t kRangeLow = 174532;
constexpr int32_t kRangeHigh = 523598;
// A hind leg's j2 also counts below the range while its j1 is folded back beyond this angle.
constexpr int32_t kFoldedBack = -1221730;

// Items on a QBX-120 and on the other models.
constexpr TouchItems kItems120[kTouchDetectors] = {{0, -1}, {15, -1}, {7, -1}, {20, 19}, {12, 11}};
constexpr TouchItems kItemsOther[kTouchDetectors] = {
    {0, -1}, {16, -1}, {8, -1}, {21, 20}, {13, 12}};

bool DriveCounts(int detector, int32_t value, int32_t partner) {
  switch (detector) {
    case 0: return value > 0;
    case 1:
    case 2: return kRangeLow < value && value < kRangeHigh;
    default: return value < kRangeHigh && (value > kRangeLow || partner < kFoldedBack);
  }
}

}  // namespace

TouchItems TouchItemsOf(int32_t model, int detector) {
  return model == kSensingModelQbx120 ? kItems120[detector] : kItemsOther[detector];
}

bool TouchItemsPresent(const SensorFrameView& frame, int32_t model) {
  for (int d = 0; d < kTouchDetectors; ++d) {
    const TouchItems items = TouchItemsOf(model, d);
    if (!frame.Has(items.item) || (items.partner >= 0 && !frame.Has(items.partner))) return false;
  }
  return true;
}

void TouchDetection::InitTouchDetectors() {
  for (WindowDetector& d : detector) d.Set(kTouchWindow, kFireBelow, kTouchThreshold);
}

void TouchDetection::ResetTouchDetectors() {
  for (WindowDetector& d : detector) d.Reset();
}

bool TouchDetection::FeedTouchDetectors(const SensorFrameView& frame, int32_t model) {
  for (int d = 0; d < kTouchDetectors; ++d) {
    const TouchItems items = TouchItemsOf(model, d);
    const int32_t value = frame.Value(items.item, 0);
    const int32_t partner = items.partner >= 0 ? frame.Value(items.partner, 0) : 0;
    const int16_t sample = DriveCounts(d, value, partner) ? frame.Drive(items.item, 0) : int16_t{0};
    if (detector[d].Update(sample) == WindowDetector::kFired) {
      ResetTouchDetectors();
      return true;
    }
  }
  return false;
}

}  // namespace gravix
