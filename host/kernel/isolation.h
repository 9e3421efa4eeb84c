// What keeps an object process to itself beyond running as a process of the same user: applied in
// each new object process between its creation and its exec.
//
// - Memory: its private memory (heap and other private writable mappings, RLIMIT_DATA) is bounded
//   by the boot description's `limit memory`; an allocation beyond it fails in the object. Where a
//   memory cgroup can be made, all the memory the object and what it forks are charged for,
//   shared memory they fill included, is bounded too (memory_groups.h). Regions of the kernel are
//   bounded by the region limits as well. Not in a build with AddressSanitizer, whose shadow
//   memory is itself a private mapping of many terabytes.
// - System calls: a filter lets through the calls the loader, the C and C++ libraries, the
//   sanitizer runtimes and the objects need, all on the process itself, its own files and its
//   channel. Calls that reach into other processes or the machine (ptrace, reading or writing
//   another process's memory, new sockets, namespaces, mounts, kernel modules, terminal input) fail
//   with EPERM; a call the filter does not know fails with ENOSYS, as on a kernel without it.
//   Signals (kill, tgkill, tkill, a descriptor's owner for SIGIO) reach only the process itself:
//   kill to its pid, 0 or its process group, which also holds what it forked; the kernel, a
//   sibling and kill(-1) get EPERM. The filter is built once; each new process writes its own pid
//   into a copy of it before installing it. The filter stays with the process and whatever it
//   starts (a forked child signals the object's group or the object, not itself by its own pid).
//   Where the Linux kernel has no system-call filters the objects run without one and kernel.log
//   says which part is missing; any other refusal of the filter (a malformed one) fails the boot.
//
// The loader makes each object process not dumpable (host/loader), which needs its program
// running: exec makes a process dumpable again.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/address_sanitizer.h"
#include "host/kernel/memory_groups.h"

namespace host::kernel {

// Whether this build limits an object's memory (not under AddressSanitizer).
inline constexpr bool kMemoryLimitApplies = QBX_ADDRESS_SANITIZER == 0;

// The system-call filter's program, and where in it the process's own pid goes (its pid, and its
// process group as the negative pid), which only the new process knows.
struct FilterCode {
  std::vector<sock_filter> code;
  std::vector<size_t> self;
  std::vector<size_t> group;
};

// Whether this Linux kernel takes a filter, found out in a process of its own. kNotTaken only when
// the Linux kernel lacks seccomp filters (the reason says which part); kRefused for anything else,
// among it a filter the Linux kernel finds malformed.
struct FilterProbe {
  enum class Verdict { kTaken, kNotTaken, kRefused };
  Verdict verdict;
  std::string reason;
};
FilterProbe ProbeFilter(const std::vector<sock_filter>& filter);

class ProcessIsolation {
 public:
  // Builds the system-call filter and finds out whether this Linux kernel takes it, and finds the
  // memory bound. True when the objects can run, with the log lines that say which memory bound
  // holds and, where the Linux kernel takes no filter, that they run without one and why. False,
  // with the reason as the last line, when the filter was refused otherwise: the boot must fail.
  bool Prepare(std::vector<std::string>* notes);
  // A copy of the filter for a new process, which writes its own pid into it (Apply); empty when
  // the objects run without one.
  std::vector<sock_filter> Filter() const;
  // In the new process before exec (raw_call.h): the memory limit, then `filter`, its own copy of
  // Filter(). 0, or the errno of the step that failed: the process must not run then.
  int Apply(uint64_t memoryBytes, sock_filter* filter) const;
  // Removes the memory groups of objects that have ended (memory_groups.h).
  void Tidy() const { memory_.RemoveEmpty(); }

 private:
  int Install(sock_filter* filter) const;

  FilterCode code_;
  bool filtering_ = false;
  MemoryGroups memory_;
};

}  // namespace host::kernel
