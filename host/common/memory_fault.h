// The kernel's backstop against memory that another process shares with it and can take away: a
// ring's memory file or a shared region cut short under a mapping (every such file is sealed
// against that when it is made; this catches what the seals do not). A SIGBUS on a watched mapping
// replaces the whole mapping with zeroed private memory, marks it as cut and lets the faulting
// access go on; the owner of the mapping sees the mark and ends the peer that shared it. A SIGBUS
// anywhere else, or one that a process sent, takes the action the process had before.
//
// Only a process that caught the faults (the kernel) watches anything; elsewhere a watch is -1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// What a watched mapping is, for whoever takes the marks.
enum class SharedMemoryKind : int32_t { kRings = 1, kRegion = 2 };

// Installs the handler in this process. False (errno set) when it cannot be installed.
bool CatchSharedMemoryFaults();

// Watches [base, base + size): a handle, or -1 when this process catches no faults or has
// kMaxWatches mappings watched already (the mapping is then left to its seals alone). `tag` says
// which region (a ring's is 0).
inline constexpr int kMaxWatches = 4096;
int WatchSharedMemory(void* base, size_t size, SharedMemoryKind kind, int64_t tag);
// Ends a watch before the mapping goes; -1 is ignored.
void UnwatchSharedMemory(int handle);
// True once the watched mapping was cut short under this process.
bool SharedMemoryCut(int handle);
// Tags of the region mappings cut since the last call, each once.
std::vector<int64_t> TakeCutRegions();

}  // namespace host
