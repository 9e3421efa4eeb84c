// Descriptors the kernel holds back for itself. Every shared region is a descriptor in the kernel,
// so objects that each stay within their limits can together use up the process's or the
// machine's descriptors. Taken at boot, the reserve keeps room for what the kernel must still
// open itself (each program's channel and console file, the counters at the end): it gives
// descriptors back just before the kernel opens its own.
#pragma once

#include <cstddef>
#include <vector>

namespace host::kernel {

class DescriptorReserve {
 public:
  DescriptorReserve() = default;
  DescriptorReserve(const DescriptorReserve&) = delete;
  DescriptorReserve& operator=(const DescriptorReserve&) = delete;
  ~DescriptorReserve() { Release(fds_.size()); }

  // Holds `count` more descriptors, or as many as can be had.
  void Hold(size_t count);
  // Gives back `count` of them (or all there are).
  void Release(size_t count);
  size_t held() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

}  // namespace host::kernel
