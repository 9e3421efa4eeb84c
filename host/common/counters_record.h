// What each object process measured of itself when the run's counters are on. The loader writes
// this one record into OUTPUT/NAME.counters as it ends; the kernel reads it after reaping the
// process and adds it to the run's summary.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::wire {

struct CountersRecord {
  uint64_t entries;    // invocations served, start-up included
  uint64_t insideNs;   // wall time inside entry functions
  uint64_t waitingNs;  // of that, time waiting for answers of the kernel
  uint64_t requests;   // kernel requests that wait for an answer
  uint64_t packets;    // packets sent to the kernel: requests, replies, ends of invocations
};
static_assert(sizeof(CountersRecord) == 40);
static_assert(offsetof(CountersRecord, entries) == 0 && offsetof(CountersRecord, insideNs) == 8 &&
              offsetof(CountersRecord, waitingNs) == 16 &&
              offsetof(CountersRecord, requests) == 24 && offsetof(CountersRecord, packets) == 32);

}  // namespace host::wire
