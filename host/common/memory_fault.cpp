#include "host/common/memory_fault.h"

#include <signal.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "host/common/posix_call.h"

namespace host {
namespace {

// One watched mapping. The handler reads the table while the process it interrupted may be
// anywhere, so every field is a lock-free atomic and a slot is published by its base last.
struct Watch {
  std::atomic<uintptr_t> base{0};  // 0: the slot is free
  std::atomic<size_t> size{0};
  std::atomic<int32_t> kind{0};
  std::atomic<int64_t> tag{0};
  std::atomic<int32_t> cut{0};  // 1 once cut; 2 once TakeCutRegions has told of it
};
static_assert(std::atomic<uintptr_t>::is_always_lock_free &&
              std::atomic<int64_t>::is_always_lock_free);

Watch watches[kMaxWatches];
std::atomic<int> slotsInUse{0};  // slots at and beyond it have never been used
std::atomic<bool> caught{false};
struct sigaction previous {};

// Replaces the watched mapping that holds `at` with zeroed memory of this process alone; false when
// `at` lies in none.
bool Replace(uintptr_t at) {
  const int used = slotsInUse.load();
  for (int i = 0; i < used; ++i) {
    Watch& w = watches[i];
    const uintptr_t base = w.base.load();
    const size_t size = w.size.load();
    if (base == 0 || at < base || at - base >= size) continue;
    // In a signal handler: the quiet form, which writes nothing.
    void* fresh =
        QBX_POSIX_TRY_FAILS_AS(mmap(reinterpret_cast<void*>(base), size, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0),
                               MAP_FAILED);
    if (fresh == MAP_FAILED) return false;
    w.cut.store(1);
    return true;
  }
  return false;
}

void OnBusError(int signal, siginfo_t* info, void*) {
  const int saved = errno;
  // si_code > 0: the fault of an access; otherwise a process sent the signal.
  if (info->si_code > 0 && Replace(reinterpret_cast<uintptr_t>(info->si_addr))) {
    errno = saved;
    return;
  }
  // Not watched memory: the action from before, at once for a sent signal, else when the access
  // faults again.
  QBX_POSIX_TRY(sigaction(signal, &previous, nullptr));
  if (info->si_code <= 0) raise(signal);
  errno = saved;
}

}  // namespace

bool CatchSharedMemoryFaults() {
  if (caught.load()) return true;
  struct sigaction action {};
  action.sa_sigaction = &OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (QBX_POSIX_CALL(sigaction(SIGBUS, &action, &previous)) != 0) return false;
  caught.store(true);
  return true;
}

int WatchSharedMemory(void* base, size_t size, SharedMemoryKind kind, int64_t tag) {
  if (!caught.load() || base == nullptr || size == 0) return -1;
  for (int i = 0; i < kMaxWatches; ++i) {
    Watch& w = watches[i];
    if (w.base.load() != 0) continue;
    w.size.store(size);
    w.kind.store(static_cast<int32_t>(kind));
    w.tag.store(tag);
    w.cut.store(0);
    if (i >= slotsInUse.load()) slotsInUse.store(i + 1);
    w.base.store(reinterpret_cast<uintptr_t>(base));
    return i;
  }
  return -1;
}

void UnwatchSharedMemory(int handle) {
  if (handle >= 0 && handle < kMaxWatches) watches[handle].base.store(0);
}

bool SharedMemoryCut(int handle) {
  return handle >= 0 && handle < kMaxWatches && watches[handle].cut.load() != 0;
}

std::vector<int64_t> TakeCutRegions() {
  std::vector<int64_t> tags;
  const int used = slotsInUse.load();
  for (int i = 0; i < used; ++i) {
    Watch& w = watches[i];
    if (w.base.load() == 0 || w.kind.load() != static_cast<int32_t>(SharedMemoryKind::kRegion)) {
      continue;
    }
    int32_t expected = 1;
    if (w.cut.compare_exchange_strong(expected, 2)) tags.push_back(w.tag.load());
  }
  return tags;
}

}  // namespace host
