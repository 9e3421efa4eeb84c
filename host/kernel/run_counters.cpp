#include "host/kernel/run_counters.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "host/common/counters_record.h"
#include "host/common/posix_call.h"

namespace host::kernel {
namespace {

constexpr double kFrameUs = 8000;

bool ReadRecord(const std::string& path, wire::CountersRecord* record) {
  FILE* f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  // Exactly one record, nothing more: anything else is not a loader's record.
  bool ok = std::fread(record, sizeof *record, 1, f) == 1 && std::fgetc(f) == EOF;
  std::fclose(f);
  QBX_POSIX_CALL(unlink(path.c_str()));
  return ok;
}

double Ms(uint64_t ns) { return static_cast<double>(ns) / 1e6; }
double Seconds(uint64_t ns) { return static_cast<double>(ns) / 1e9; }

// A phase that never began (the run ended early) lasted nothing.
uint64_t Since(uint64_t startNs, uint64_t endNs) {
  return startNs != 0 && endNs > startNs ? endNs - startNs : 0;
}

// Time of the object's own work: inside entries but not waiting for the kernel. The start-up entry
// holds the static constructors, their requests and their wait for the program's turn at boot; a
// program that ended inside an entry counted that entry's waits but not the entry itself.
uint64_t ComputeNs(const wire::CountersRecord& r) {
  return r.insideNs > r.waitingNs ? r.insideNs - r.waitingNs : 0;
}

}  // namespace

uint64_t RunCounters::Clock() const {
  if (!on_) return 0;
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

std::string RunCounters::Report(const std::string& output, const std::vector<std::string>& programs,
                                uint64_t virtualUs) const {
  if (!on_) return "";
  uint64_t wallNs = Clock() - startNs_;
  std::string text;
  char line[512];
  auto add = [&](int n) { text.append(line, static_cast<size_t>(n > 0 ? n : 0)); };
  double frames = static_cast<double>(virtualUs) / kFrameUs;
  wire::CountersRecord total{};
  for (const auto& name : programs) {
    wire::CountersRecord r;
    if (!ReadRecord(output + "/" + name + ".counters", &r)) continue;
    add(std::snprintf(line, sizeof line,
                      "counters: %-18s entries %8llu  compute %9.1f ms  waiting %9.1f ms  "
                      "requests %8llu  packets %8llu\n",
                      name.c_str(), static_cast<unsigned long long>(r.entries), Ms(ComputeNs(r)),
                      Ms(r.waitingNs), static_cast<unsigned long long>(r.requests),
                      static_cast<unsigned long long>(r.packets)));
    total.entries += r.entries;
    total.insideNs += ComputeNs(r);
    total.requests += r.requests;
    total.packets += r.packets;
  }
  double wallS = static_cast<double>(wallNs) / 1e9;
  add(std::snprintf(line, sizeof line,
                    "counters: run of %.3f virtual s in %.3f wall s (%.2f simulated s per wall s), "
                    "%.0f frames of 8 ms\n",
                    static_cast<double>(virtualUs) / 1e6, wallS,
                    wallS > 0 ? static_cast<double>(virtualUs) / 1e6 / wallS : 0, frames));
  // The steady frames apart from the boot (its processes' start-up and the life-cycle calls up to
  // the end of Start) and the shutdown (Stop, Destroy, the processes' ends).
  const uint64_t end = startNs_ + wallNs;
  const double runS = Seconds(Since(bootedNs_, runEndedNs_));
  add(std::snprintf(line, sizeof line,
                    "counters: boot %.3f wall s, run %.3f wall s (%.2f simulated s per wall s), "
                    "shutdown %.3f wall s\n",
                    Seconds(Since(startNs_, bootedNs_)), runS,
                    runS > 0 ? static_cast<double>(virtualUs) / 1e6 / runS : 0,
                    Seconds(Since(runEndedNs_, end))));
  // A run shorter than one frame has nothing to share out per frame: its totals would be
  // multiplied rather than divided.
  if (virtualUs < kFrameUs) {
    add(std::snprintf(line, sizeof line, "counters: per frame: no frames\n"));
  } else {
    const double perFrame = 1 / frames;
    add(std::snprintf(line, sizeof line,
                      "counters: per frame: %.2f packets to the kernel, %.2f answered requests, "
                      "%.2f invocations, %.2f round trips to processes; inside the kernel's "
                      "process %.2f answered requests, %.2f invocations\n",
                      static_cast<double>(requests_) * perFrame,
                      static_cast<double>(answered_ + inKernelAnswered_) * perFrame,
                      static_cast<double>(invocations_ + inKernelInvocations_) * perFrame,
                      static_cast<double>(answered_ + invocations_) * perFrame,
                      static_cast<double>(inKernelAnswered_) * perFrame,
                      static_cast<double>(inKernelInvocations_) * perFrame));
  }
  double computeMs = Ms(ComputeNs(total));
  add(std::snprintf(line, sizeof line,
                    "counters: objects' compute %.1f ms = %.1f%% of the wall time; kernel waiting "
                    "for processes %.1f ms, running the program inside %.1f ms, working %.1f ms\n",
                    computeMs, wallNs > 0 ? 100 * computeMs / Ms(wallNs) : 0, Ms(waitNs_),
                    Ms(inKernelNs_), Ms(wallNs - waitNs_ - inKernelNs_)));
  if (FILE* f = std::fopen((output + "/counters.txt").c_str(), "we")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  return text;
}

}  // namespace host::kernel
