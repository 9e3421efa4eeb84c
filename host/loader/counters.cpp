/*
 * Adds up counts and times for the run in one record and writes it out as raw bytes when the
 * kernel has gone. A caller takes a start time from CounterClockNs and later hands it to
 * CountEntry or CountRequest, which add the difference. The first use of a hook reads the
 * environment and fixes the flag for good, so the environment must be in place by then.
 */
#include "host/loader/counters.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/common/counters_record.h"
#include "host/loader/loader.h"

namespace host::loader {
namespace {

struct Counters {
  bool on = false;
  wire::CountersRecord record{};
};

Counters& C() {
  static Counters* counters = [] {
    auto* c = new Counters;  // never destroyed: static destructors do not run here
    const char* on = Environment("QBX_COUNTERS");
    c->on = on != nullptr && std::strcmp(on, "1") == 0;
    return c;
  }();
  return *counters;
}

}  // namespace

bool CountersOn() { return C().on; }

uint64_t CounterClockNs() {
  if (!C().on) return 0;
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

// A request made inside an entry counts in both times: 500 ns in an entry with 200 ns of waiting
// adds 500 to insideNs and 200 to waitingNs.
void CountEntry(uint64_t startNs) {
  if (!C().on) return;
  ++C().record.entries;
  C().record.insideNs += CounterClockNs() - startNs;
}

void CountRequest(uint64_t startNs) {
  if (!C().on) return;
  ++C().record.requests;
  C().record.waitingNs += CounterClockNs() - startNs;
}

void CountPacket() {
  if (C().on) ++C().record.packets;
}

void WriteCounters() {
  const char* output = Environment("QBX_OUTPUT");
  if (!C().on || output == nullptr) return;
  std::string path = std::string(output) + "/" + L().name + ".counters";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(&C().record, sizeof C().record, 1, f);
    std::fclose(f);
  }
}

}  // namespace host::loader
