#include "objects/gaitra/gait/gait_cycle.h"

namespace {
// The clock's constants are these decimals, not pi and 2 pi.
constexpr double kHalfTurn = 3.14159;
constexpr double kFullTurn = 6.28318;
}  // namespace

GaitCycle::GaitCycle() {
  PrepareCycle();
  AdvanceCycle(0);
}

void GaitCycle::PrepareCycle() {
  effPeriod_ = period_;
  for (int leg = 0; leg < 4; ++leg) {
    swingStart_[leg] = static_cast<int32_t>(static_cast<double>(period_) * phaseOffset_[leg]);
    swingEnd_[leg] = swingStart_[leg] + swingTime_[leg];
    if (swingEnd_[leg] >= period_) swingEnd_[leg] -= period_;
    stanceTime_[leg] = period_ - swingTime_[leg];
  }
  if (period_ <= 0) effPeriod_ = 1;
  for (int leg = 0; leg < 4; ++leg) {
    if (stanceTime_[leg] <= 0) stanceTime_[leg] = 1;
    if (swingTime_[leg] <= 0) swingTime_[leg] = 1;
    activeSwingTime_[leg] = swingTime_[leg];
  }
}

int32_t GaitCycle::AdvanceCycle(int32_t dt) {
  time_ = (time_ + dt) % effPeriod_;
  cyclePhase_ = static_cast<double>(time_) * kFullTurn / static_cast<double>(effPeriod_);
  for (int leg = 0; leg < 4; ++leg) legPhase_[leg] = LegPhaseAt(leg);
  return time_;
}

double GaitCycle::LegPhaseAt(int32_t leg) const {
  const double t = time_;
  const double s = swingStart_[leg];
  const double e = swingEnd_[leg];
  const double w = activeSwingTime_[leg];
  const double c = stanceTime_[leg];
  if (e < s) {  // the swing wraps over the end of the cycle
    const double d = t - e;
    if (d < 0.0) return (d + w) * kHalfTurn / w;  // tail of the swing
    if (d < c) return (d + c) * kHalfTurn / c;    // stance
    return (d - c) * kHalfTurn / w;               // head of the swing
  }
  const double d = t - s;
  if (d < 0.0) return (d + 2.0 * c) * kHalfTurn / c;  // stance begun in the previous cycle
  if (d < w) return d * kHalfTurn / w;                // swing
  return (d - w + c) * kHalfTurn / c;                 // stance
}
