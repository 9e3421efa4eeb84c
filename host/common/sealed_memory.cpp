#include "host/common/sealed_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/common/posix_call.h"

namespace host {
namespace {

static_assert(kSharedMemorySeals == (F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL));

// Out of descriptors is a state of the robot that the caller reports; any other failure of the
// call is logged here. errno stays that of the failure.
void LogUnlessOutOfDescriptors(const std::string& call, int line) {
  const int error = errno;
  if (error != EMFILE && error != ENFILE) LogPosixFailure(call.c_str(), __FILE__, line, error);
  errno = error;
}

}  // namespace

int MakeSealedMemory(const char* name, size_t size) {
  const int fd = QBX_POSIX_TRY(memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd == -1) {
    LogUnlessOutOfDescriptors("memfd_create", __LINE__);
    return -1;
  }
  if (QBX_POSIX_CALL(ftruncate(fd, static_cast<off_t>(size))) != 0 ||
      QBX_POSIX_CALL(fcntl(fd, F_ADD_SEALS, kSharedMemorySeals)) != 0) {
    const int error = errno;
    QBX_POSIX_CALL(close(fd));
    errno = error;
    return -1;
  }
  return fd;
}

// Opening the file anew through the process's own descriptor gives an open file of its own, with
// only the access asked for; a duplicate would share the writable one.
int ReadOnlyDescriptor(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int readOnly = QBX_POSIX_TRY(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (readOnly == -1) LogUnlessOutOfDescriptors("open " + path, __LINE__);
  return readOnly;
}

}  // namespace host
