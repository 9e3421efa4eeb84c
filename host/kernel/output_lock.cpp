#include "host/kernel/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host::kernel {
namespace {

// The process id the holder wrote, as digits; "?" when the file holds none.
std::string HolderOf(int fd) {
  char text[24] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  std::string pid(text, n > 0 ? static_cast<size_t>(n) : 0);
  pid = pid.substr(0, pid.find_first_not_of("0123456789"));
  return pid.empty() ? "?" : pid;
}

}  // namespace

OutputLock::~OutputLock() {
  if (fd_ >= 0) close(fd_);
}

std::string OutputLock::Take(const std::string& directory) {
  const std::string path = directory + "/zelko.lock";
  // Close-on-exec: the objects the run starts must not hold the lock after it.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    const std::string holder = HolderOf(fd);
    close(fd);
    if (error != EWOULDBLOCK) return "cannot lock " + path + ": " + std::strerror(error);
    return directory + " is in use by the run of process " + holder + " (" + path + ")";
  }
  // The process id only names the holder to a second run; the lock holds without it. A folder
  // without room for it (a full disk) is left to the run's own files to report.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid.data(), pid.size(), 0);
  fd_ = fd;
  return "";
}

}  // namespace host::kernel
