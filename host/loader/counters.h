// The loader's counters (on when the kernel sets QBX_COUNTERS=1): time inside entries, time
// waiting for the kernel, requests. Off, each hook is one test of a flag.
#pragma once

#include <cstdint>

namespace host::loader {

bool CountersOn();
uint64_t CounterClockNs();
void CountEntry(uint64_t startNs);
void CountRequest(uint64_t startNs);
void CountPacket();
// Writes the record beside the consoles (OUTPUT/NAME.counters).
void WriteCounters();

}  // namespace host::loader
