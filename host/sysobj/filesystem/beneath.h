// Opening a name beneath a folder so that nothing outside that folder's tree is reached: no
// component may be "..", and no component, the last one included, may be a symbolic link. The
// check and the open are one step, so a link swapped in after a name was looked at cannot lead
// out. Where the Linux kernel resolves beneath a folder itself (openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS) that is one call; elsewhere a walk opens one component at a time by its
// folder's handle, each without following a link. Both give the same answers.
#pragma once

#include <sys/types.h>

#include <string>

namespace host::sysobj::filesystem {

// A descriptor closed with its owner.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

enum class Resolver {
  kKernel,  // openat2: the Linux kernel refuses links and ".." itself
  kWalk,    // a walk by folder handles
};

// The kernel's resolution where this Linux kernel (and the process's system-call filter) takes
// openat2, else the walk. Found out once.
Resolver AvailableResolver();

// Opens `path` ('/'-separated components; "" or "." is the folder itself) beneath `folder` with
// `flags` (O_CLOEXEC and O_NOFOLLOW are added) and `mode` for a file it creates. -1 with errno on
// failure: ELOOP for a link anywhere on the way, ENOENT for a ".." component, else what open gives.
int OpenBeneath(int folder, const std::string& path, int flags, mode_t mode, Resolver how);

}  // namespace host::sysobj::filesystem
