/*
 * Occupies descriptors by opening /dev/null repeatedly, stacking them in fds_ until Release closes
 * the newest first.
 */
#include "host/kernel/descriptor_reserve.h"

#include <fcntl.h>
#include <unistd.h>

#include "host/common/posix_call.h"

namespace host::kernel {

void DescriptorReserve::Hold(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int fd = QBX_POSIX_TRY(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // A failed open keeps those already taken; only held() shows the shortfall.
    if (fd < 0) return;
    fds_.push_back(fd);
  }
}

void DescriptorReserve::Release(size_t count) {
  // With 3 held, Release(5) closes 3 and stops.
  for (; count > 0 && !fds_.empty(); --count) {
    const int fd = fds_.back();
    fds_.pop_back();
    QBX_POSIX_TRY(close(fd));
  }
}

}  // namespace host::kernel
