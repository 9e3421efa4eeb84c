#include "host/sysobj/filesystem/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "host/common/posix_call.h"

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace host::sysobj::filesystem {

namespace {

#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
constexpr bool kHasOpenat2 = true;

long Openat2(int folder, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  // The Linux kernel refuses a mode with flags that create nothing.
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return QBX_POSIX_TRY(syscall(SYS_openat2, folder, path, &how, sizeof how));
}
#else
constexpr bool kHasOpenat2 = false;

long Openat2(int, const char*, int, mode_t) {
  errno = ENOSYS;
  return -1;
}
#endif

// The components of a path, without empty ones and ".". False when one is "..".
bool Split(const std::string& path, std::vector<std::string>* parts) {
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts->push_back(std::move(part));
    at = slash + 1;
  }
  return true;
}

bool IsLink(int folder, const char* name) {
  struct stat info {};
  return QBX_POSIX_TRY(fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW)) == 0 &&
         S_ISLNK(info.st_mode);
}

int Fail(int error) {
  errno = error;
  return -1;
}

int OpenByKernel(int folder, const std::string& path, int flags, mode_t mode) {
  long fd;
  // EAGAIN: a rename elsewhere on the file system raced the resolution; it is safe to ask again.
  int tries = 0;
  do {
    fd = Openat2(folder, path.c_str(), flags, mode);
  } while (fd < 0 && errno == EAGAIN && ++tries < 16);
  return static_cast<int>(fd);
}

// Opens the last component of a walk: a link there is refused as the kernel's resolution refuses
// it (O_NOFOLLOW alone lets O_PATH open the link itself, and O_DIRECTORY calls it "not a folder").
int OpenLast(int folder, const char* name, int flags, mode_t mode) {
  const int fd = QBX_POSIX_TRY(openat(folder, name, flags, mode));
  if (fd < 0) {
    const int error = errno;
    return Fail(error == ENOTDIR && (flags & O_DIRECTORY) != 0 && IsLink(folder, name) ? ELOOP
                                                                                       : error);
  }
  struct stat info {};
  if ((flags & O_PATH) != 0 && QBX_POSIX_TRY(fstat(fd, &info)) == 0 && S_ISLNK(info.st_mode)) {
    QBX_POSIX_CALL(close(fd));
    return Fail(ELOOP);
  }
  return fd;
}

int OpenByWalk(int folder, const std::vector<std::string>& parts, int flags, mode_t mode) {
  Descriptor held;
  int at = folder;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    Descriptor next(QBX_POSIX_TRY(openat(at, parts[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
    if (!next.Valid()) return -1;
    struct stat info {};
    if (QBX_POSIX_TRY(fstat(next.Get(), &info)) != 0) return -1;
    if (S_ISLNK(info.st_mode)) return Fail(ELOOP);
    if (!S_ISDIR(info.st_mode)) return Fail(ENOTDIR);
    held = std::move(next);
    at = held.Get();
  }
  return OpenLast(at, parts.empty() ? "." : parts.back().c_str(), flags, mode);
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    Descriptor old(fd_);
    fd_ = other.Release();
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ < 0) return;
  const int error = errno;  // a close never hides the failure being reported
  QBX_POSIX_CALL(close(fd_));
  errno = error;
}

int Descriptor::Release() { return std::exchange(fd_, -1); }

Resolver AvailableResolver() {
  static const Resolver resolver = [] {
    // A system-call filter without openat2 answers ENOSYS as an older Linux kernel does.
    const long fd = kHasOpenat2 ? Openat2(AT_FDCWD, ".", O_PATH | O_CLOEXEC, 0) : -1;
    if (fd < 0) return Resolver::kWalk;
    QBX_POSIX_CALL(close(static_cast<int>(fd)));
    return Resolver::kKernel;
  }();
  return resolver;
}

int OpenBeneath(int folder, const std::string& path, int flags, mode_t mode, Resolver how) {
  std::vector<std::string> parts;
  if (!Split(path, &parts)) return Fail(ENOENT);
  // With O_NOFOLLOW the kernel's resolution would hand out a last link itself (O_PATH) or call it
  // "not a folder" (O_DIRECTORY); without it, RESOLVE_NO_SYMLINKS refuses it with ELOOP.
  if (how == Resolver::kKernel) {
    return OpenByKernel(folder, path.empty() ? "." : path, (flags & ~O_NOFOLLOW) | O_CLOEXEC, mode);
  }
  return OpenByWalk(folder, parts, flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace host::sysobj::filesystem
