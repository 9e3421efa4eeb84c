// Median and 99th percentile of a set of round-trip times.
#pragma once

#include <cstdint>
#include <vector>

struct RoundTrips {
  double medianUs = 0;
  double p99Us = 0;
};

RoundTrips Summarise(std::vector<uint64_t> ns);
uint64_t NowNs();
