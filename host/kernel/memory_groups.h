// The bound of `limit memory` that counts everything an object takes: where this process may make
// memory cgroups (a writable memory controller, version 1 or 2, as root here), each object process
// runs in a group of its own, made and joined by the new process itself before its exec, with the
// limit as the group's bound (plus kGroupAllowance for the program's own image, stacks and the
// kernel's bookkeeping for it). The group holds what the object forks too, and is charged for its
// private memory, the shared memory it maps and fills (an anonymous shared mapping, a file of
// /dev/shm) and its page cache; beyond the bound the Linux kernel's out-of-memory handling ends a
// process of the group. Elsewhere only the private-memory bound (RLIMIT_DATA) holds; kernel.log
// says which.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace host::kernel {

inline constexpr uint64_t kGroupAllowance = uint64_t{32} << 20;

class MemoryGroups {
 public:
  MemoryGroups() = default;
  MemoryGroups(const MemoryGroups&) = delete;
  MemoryGroups& operator=(const MemoryGroups&) = delete;
  // Removes the run's group (empty by then).
  ~MemoryGroups();

  // Finds where groups can be made and makes the run's group there; the log line that says which
  // bound holds.
  std::string Prepare();
  bool Active() const { return !run_.empty(); }
  // In the new process before its exec (raw_call.h), allocating nothing: makes its group, bounds
  // it and joins it. 0, or the errno of the step that failed.
  int Join(uint64_t memoryBytes) const;
  // Removes the groups no process is left in (of objects that have ended, with what they left).
  void RemoveEmpty() const;

 private:
  std::string run_;             // the run's group folder; empty when there is none
  const char* limitFile_ = "";  // memory.max (version 2) or memory.limit_in_bytes (version 1)
};

}  // namespace host::kernel
