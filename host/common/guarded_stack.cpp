#include "host/common/guarded_stack.h"

#include <sys/mman.h>
#include <unistd.h>

#include "host/common/posix_call.h"

namespace host {

GuardedStack::GuardedStack(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t mapped = (bytes + page - 1) / page * page + kGuardBytes;
  // The whole range is reserved without access first, so that nothing else is ever placed in
  // the guard; then the stack above it is opened.
  void* p =
      QBX_POSIX_CALL_FAILS_AS(mmap(nullptr, mapped, PROT_NONE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0),
                              MAP_FAILED);
  if (p == MAP_FAILED) return;
  char* base = static_cast<char*>(p);
  if (QBX_POSIX_CALL(mprotect(base + kGuardBytes, mapped - kGuardBytes, PROT_READ | PROT_WRITE)) !=
      0) {
    QBX_POSIX_CALL(munmap(p, mapped));
    return;
  }
  mapping_ = base;
  mapped_ = mapped;
}

GuardedStack::~GuardedStack() {
  if (mapping_ != nullptr) QBX_POSIX_CALL(munmap(mapping_, mapped_));
}

}  // namespace host
