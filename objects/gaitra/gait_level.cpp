/*
 * Counts how often the paw switches match the leg phases and, at each wrap of the cycle time,
 * turns that share into a step of the level.
 */
#include "objects/gaitra/gait_level.h"

namespace gaitra {
namespace {

constexpr double kHalfCycle = 3.141592;

double Threshold(int32_t level) {
  switch (level) {
    case 6: return 0.65;
    case 8: return 0.55;
    default: return 0.6;  // levels 5 and 7
  }
}

}  // namespace

bool GaitLevel::OnSensorFrame(float cycleTime, const double (&legPhase)[4],
                              const int32_t (&footSwitch)[4]) {
  if (cycleTime != prevCycleTime_) {
    for (int leg = 0; leg < 4; ++leg) {
      sampleCount_ += 1;
      const bool swing = legPhase[leg] < kHalfCycle;
      if ((swing && footSwitch[leg] == 0) || (!swing && footSwitch[leg] == 1)) agreeCount_ += 1;
    }
  }
  // The wrapping frame has already added its four samples, so EvaluateCycle never divides by zero.
  const bool wrapped = cycleTime < prevCycleTime_;
  if (wrapped) EvaluateCycle();
  prevCycleTime_ = cycleTime;
  return wrapped;
}

void GaitLevel::EvaluateCycle() {
  const double share = static_cast<double>(agreeCount_) / sampleCount_;
  if (share >= Threshold(level_)) {
    run_ = run_ > 0 ? run_ + 1 : 1;
  } else {
    // A bad cycle after a good run only clears the run to 0; from 0, bad cycles count -1, -2, -3,
    // and -3 lowers the level.
    run_ = run_ <= 0 ? run_ - 1 : 0;
  }
  if (run_ >= 7) {
    if (level_ < kHighest) level_ += 1;
    run_ = 0;
  } else if (run_ < -2) {
    if (level_ > kLowest) level_ -= 1;
    run_ = 0;
  }
  agreeCount_ = 0;
  sampleCount_ = 0;
}

}  // namespace gaitra
