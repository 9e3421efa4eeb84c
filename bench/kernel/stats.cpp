/*
 * Sorts nanosecond samples to read microsecond percentiles, and supplies the monotonic clock for
 * taking them.
 */
#include "bench/kernel/stats.h"

#include <time.h>

#include <algorithm>

RoundTrips Summarise(std::vector<uint64_t> ns) {
  if (ns.empty()) return {};
  std::sort(ns.begin(), ns.end());
  auto at = [&](double q) {
    // The rank truncates: of 20 samples, p99 is index 18 (0.99 * 19 = 18.81).
    return static_cast<double>(ns[static_cast<size_t>(q * (ns.size() - 1))]) / 1000.0;
  };
  return {at(0.5), at(0.99)};
}

uint64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}
