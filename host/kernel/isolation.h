// What keeps an object process to itself beyond running as a process of the same user: applied in
// each new object process between its creation and its exec.
//
// - Memory: its private memory (heap and other private writable mappings, RLIMIT_DATA) is bounded
//   by the boot description's `limit memory`; an allocation beyond it fails in the object. Shared
//   regions are bounded by the region limits instead. Not in a build with AddressSanitizer, whose
//   shadow memory is itself a private mapping of many terabytes.
// - System calls: a filter lets through the calls the loader, the C and C++ libraries, the
//   sanitizer runtimes and the objects need, all on the process itself, its own files and its
//   channel. Calls that reach into other processes or the machine (ptrace, reading or writing
//   another process's memory, new sockets, namespaces, mounts, kernel modules, terminal input) fail
//   with EPERM; a call the filter does not know fails with ENOSYS, as on a kernel without it. The
//   filter stays with the process and whatever it starts. Where the Linux kernel has no system-call
//   filters the objects run without one and kernel.log says so.
//
// The loader makes each object process not dumpable (host/loader), which needs its program
// running: exec makes a process dumpable again.
#pragma once

#include <linux/filter.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host::kernel {

// Whether this build limits an object's memory (not under AddressSanitizer).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMemoryLimitApplies = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMemoryLimitApplies = false;
#else
inline constexpr bool kMemoryLimitApplies = true;
#endif
#else
inline constexpr bool kMemoryLimitApplies = true;
#endif

class ProcessIsolation {
 public:
  // Builds the system-call filter and finds out whether this Linux kernel takes it. Empty when it
  // does; otherwise the log line that says the objects run without it.
  std::string Prepare();
  // In the new process before exec: the memory limit, then the filter. False, with errno, when
  // either could not be set: the process must not run then.
  bool Apply(uint64_t memoryBytes) const;

 private:
  bool Install() const;

  std::vector<sock_filter> filter_;
  bool filtering_ = false;
};

}  // namespace host::kernel
