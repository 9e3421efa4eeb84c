/*
 * Smooths distance readings into a short history and holds the rules that decide which observers
 * hear of them. Push filters a reading and adds a sample, RuleOf supplies an observer's rule,
 * PsdRulePasses tests a value against it, and ResultsFor turns the history into records. Design
 * has to run before the first Push, since the filter starts unset.
 */
#include "objects/rangix/distance_rules.h"

#include <cmath>
#include <iterator>

bool PsdRulePasses(const PsdParam& rule, int32_t v) {
  switch (rule.mode) {
    case 0: return true;
    case 1: return v < rule.th1;
    case 2: return v > rule.th1;
    // Both limits are excluded: th1 = 100 and th2 = 200 let 101 to 199 through.
    case 3: return rule.th1 < v && v < rule.th2;
    case 4: return v < rule.th1 || v > rule.th2;
    case 5: return v >= 551;
    default: return false;
  }
}

void DistanceTracker::Design() {
  filter_.Design(PsdFilter::kLowpass, 128.0, 2.0, 0.0, PsdFilter::kHamming);
  warmUp_ = 0;
}

bool DistanceTracker::Push(int32_t frame, int32_t reading) {
  filter_.Push(frame, reading / 1000.0);
  if (warmUp_ < kPsdWarmUpFrames) {
    ++warmUp_;
    return false;
  }
  // The first output comes with the eighth push and carries the frame number of the fifth, the
  // middle of the seven taps.
  int32_t sampleFrame = 0;
  double sum = 0;
  filter_.Output(&sampleFrame, &sum);
  // The filtered value of a 32-bit reading in thousandths stays far inside the int32 range.
  const PsdSample sample{sampleFrame, static_cast<int32_t>(std::trunc(sum))};
  if (samples_.size() < kMaxPsdSamples) {
    samples_.push_front(sample);
  } else {  // the oldest sample's node becomes the newest: a full history allocates no more
    samples_.splice(samples_.begin(), samples_, std::prev(samples_.end()));
    samples_.front() = sample;
  }
  return true;
}

void DistanceTracker::ApplyControl(const PsdCntrl& control) {
  if (control.command == kPsdCntrlSet) {
    params_[control.observer] = {control.mode, control.th1, control.th2, control.th3};
  } else {
    params_.erase(control.observer);
  }
}

const PsdParam& DistanceTracker::RuleOf(const OServiceEntry& observer) {
  return params_.try_emplace(observer, kDefaultPsdParam).first->second;
}

int DistanceTracker::ResultsFor(const PsdParam& rule, PsdResults out[kMaxPsdSamples]) const {
  int n = 0;
  for (const PsdSample& s : samples_) {
    out[n++] = {s.frame, rule.mode, rule.th1, rule.th2, rule.th3, s.value};
  }
  return n;
}
