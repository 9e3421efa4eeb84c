// The run's counters (boot directive "counters on" or --counters): the kernel counts the packets
// it gets, the requests it answers and the invocations it starts (a round trip is either of the
// last two for an object in a process of its own: the CPU goes to that process and comes back)
// and times its waits for the processes, the work of the program inside its own process and the
// phases of the run (the boot until the Start phase has ended, the run with the clock, the
// shutdown); each loader times its entries and its waits for the kernel. At the end the kernel
// prints where the wall time went, per phase, per simulated 8 ms frame and as the objects' compute
// share, on its standard output and into OUTPUT/counters.txt (never into kernel.log: these figures
// depend on the machine).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::kernel {

class RunCounters {
 public:
  void SwitchOn(bool on) { on_ = on; }
  bool on() const { return on_; }
  uint64_t Clock() const;  // 0 when off
  // The phases' ends: the kernel started, the Start phase ended, the clock stopped.
  void Started() { startNs_ = Clock(); }
  void Booted() { bootedNs_ = Clock(); }
  void RunEnded() { runEndedNs_ = Clock(); }
  // `inKernel`: the object runs inside the kernel's process, so the wait is its own work and an
  // answer or an invocation hands the CPU to no other process.
  void Waited(uint64_t sinceNs, bool inKernel) {
    (inKernel ? inKernelNs_ : waitNs_) += on_ ? Clock() - sinceNs : 0;
  }
  void Request() { requests_ += on_; }
  void Answered(bool inKernel) { (inKernel ? inKernelAnswered_ : answered_) += on_; }
  void Invocation(bool inKernel) { (inKernel ? inKernelInvocations_ : invocations_) += on_; }
  // Reads each program's record (OUTPUT/NAME.counters, removed after reading), writes the report
  // to OUTPUT/counters.txt and returns it for the standard output; empty when switched off.
  std::string Report(const std::string& output, const std::vector<std::string>& programs,
                     uint64_t virtualUs) const;

 private:
  bool on_ = false;
  uint64_t startNs_ = 0;
  uint64_t bootedNs_ = 0;
  uint64_t runEndedNs_ = 0;
  uint64_t waitNs_ = 0;
  uint64_t requests_ = 0;
  uint64_t answered_ = 0;
  uint64_t invocations_ = 0;
  uint64_t inKernelNs_ = 0;
  uint64_t inKernelAnswered_ = 0;
  uint64_t inKernelInvocations_ = 0;
};

}  // namespace host::kernel
