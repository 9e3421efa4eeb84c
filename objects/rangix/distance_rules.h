// What Rangix keeps between sensor frames apart from its services: the distance filter, the ten
// newest filtered samples, and one notification rule per observer of its Result service.
#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "objects/rangix/psd_filter.h"
#include "objects/rangix/psd_records.h"
#include "runtime/types.h"

struct PsdParam {
  int32_t mode;
  int32_t th1;
  int32_t th2;
  int32_t th3;  // stored and reported, never tested
};

struct PsdSample {
  int32_t frame;
  int32_t value;
};

// The rule of an observer that never sent one: notify always.
inline constexpr PsdParam kDefaultPsdParam{0, -1, -1, -1};
inline constexpr int kMaxPsdSamples = 10;
// Sensor frames pushed before the filter's ring is full and the first output is taken.
inline constexpr int32_t kPsdWarmUpFrames = 7;

// Whether a rule lets a notification through for the newest filtered value v.
bool PsdRulePasses(const PsdParam& rule, int32_t v);

// Rules ordered by observer oid, then selector, both unsigned.
struct PsdEntryOrder {
  bool operator()(const OServiceEntry& a, const OServiceEntry& b) const {
    const auto ao = static_cast<uint32_t>(a.oid), bo = static_cast<uint32_t>(b.oid);
    if (ao != bo) return ao < bo;
    return static_cast<uint32_t>(a.selector) < static_cast<uint32_t>(b.selector);
  }
};

class DistanceTracker {
 public:
  // Designs the filter (lowpass, 128 ms period, 2 Hz cut-off, Hamming window) and restarts the
  // warm-up. Samples already taken stay.
  void Design();

  // Feeds one sensor frame's reading (the sensor's raw word). Returns true when it produced a new
  // newest sample, that is from the eighth frame after Design on.
  bool Push(int32_t frame, int32_t reading);

  const std::list<PsdSample>& Samples() const { return samples_; }

  // Applies a client's PsdCntrl: command 1 sets the rule of the named observer, any other erases
  // it.
  void ApplyControl(const PsdCntrl& control);
  // The observer's rule; an observer without one gets the default rule stored for it.
  const PsdParam& RuleOf(const OServiceEntry& observer);
  const std::map<OServiceEntry, PsdParam, PsdEntryOrder>& Rules() const { return params_; }

  // The records one observer gets for the current samples, newest first; returns their number
  // (at most 10).
  int ResultsFor(const PsdParam& rule, PsdResults out[kMaxPsdSamples]) const;

 private:
  std::map<OServiceEntry, PsdParam, PsdEntryOrder> params_;
  std::list<PsdSample> samples_;  // newest first
  PsdFilter filter_;
  int32_t warmUp_ = 0;
};
