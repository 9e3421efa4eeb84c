// Where the robot runs. Only one invocation runs at a time, so by default the kernel and all its
// processes share one CPU: a hand-off then costs a context switch, not a wake-up that travels
// between CPUs. Robots started side by side (a test suite running in parallel) spread over the
// allowed CPUs: each robot claims a slot on a CPU, and a new robot takes the CPU with the fewest
// claims. A claim is an abstract-namespace Unix socket bound to "qbx-cpu-CPU-SLOT"; it goes away
// with the process that holds it, so a crashed robot never leaves a stale claim behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace host::kernel {

struct CpuChoice {
  enum class Kind { kOne, kAll, kFixed };
  Kind kind = Kind::kOne;
  int cpu = -1;  // kFixed only
};

// Parses "one", "all" or a CPU number.
bool ParseCpuChoice(const std::string& text, CpuChoice* choice);

// A claim on one CPU, held while the object lives.
class CpuClaim {
 public:
  CpuClaim() = default;
  CpuClaim(int cpu, int socket) : cpu_(cpu), socket_(socket) {}
  CpuClaim(CpuClaim&& other) noexcept;
  CpuClaim& operator=(CpuClaim&& other) noexcept;
  ~CpuClaim();
  int cpu() const { return cpu_; }
  // Puts a process started before the claim on the claimed CPU; nothing when the robot runs on
  // every allowed CPU or the process has gone.
  void Place(pid_t pid) const;

 private:
  int cpu_ = -1;
  int socket_ = -1;
};

// Claims the least claimed of the allowed CPUs; ties go to the first one after `start` (in the
// list's order). `prefix` names the claims ("qbx-cpu" for robots).
CpuClaim ClaimCpu(const std::vector<int>& allowed, size_t start, const std::string& prefix);

// The CPUs this process may run on.
std::vector<int> AllowedCpus();

// Applies the choice to the calling process (the children it starts from then on inherit it).
// Returns the claim that must live as long as the robot runs; its cpu() is -1 when the robot runs
// on every allowed CPU.
CpuClaim PlaceRobot(const CpuChoice& choice);

}  // namespace host::kernel
