// A peer's shared region for the sensing drivers: each record it sends is copied to the region's
// end, so a read past the record's last byte leaves the region and the address sanitizer reports
// it. One region per peer lives as long as the program, as the fake kernel's regions do. In the
// racing-writer mode (racing_bytes.h) a driver races the reader with a writer of the last record.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/comm/messages.h"
#include "tests/fuzz/racing_bytes.h"
#include "tests/support/fake_kernel.h"

namespace qbxfuzz {

// Frees the memory of the regions deleted so far. The fake kernel keeps it so that tests may read
// stale pointers; a long fuzz run would grow without bound, and a use after deletion should show.
inline void FreeDeletedRegions(qbxtest::FakeKernel& kernel) {
  for (auto it = kernel.regions.begin(); it != kernel.regions.end();) {
    it = it->second.live ? std::next(it) : kernel.regions.erase(it);
  }
}

class TailRegion {
 public:
  TailRegion(qbxtest::FakeKernel& kernel, size_t capacity)
      : kernel_(kernel), capacity_(capacity), id_(kernel.MakeForeignRegion(capacity)) {}

  size_t Capacity() const { return capacity_; }

  // A notify message from `from` with one item: the bytes (cut to a multiple of 8, so that the
  // record starts aligned as a region's records do) at the region's end.
  ONotifyMessage Notice(OServiceEntry from, const std::vector<uint8_t>& bytes) {
    const size_t n = std::min(bytes.size(), capacity_) & ~size_t{7};
    const size_t offset = capacity_ - n;
    auto* base = static_cast<uint8_t*>(kernel_.RegionBase(id_));
    if (n > 0) std::memcpy(base + offset, bytes.data(), n);
    ONotifyMessage m;
    m.subject = from;
    m.numOfData = 1;
    m.numOfNotify = 1;
    m.items[0] =
        ONotifyItem{++handle_, id_, static_cast<uint32_t>(offset), static_cast<uint32_t>(n)};
    kernel_.sender = from;
    last_ = {base + offset, n};
    return m;
  }

  // In the racing-writer mode, a writer of the last record's bytes while the result is in scope.
  std::unique_ptr<RacingBytes> Race(FuzzInput& in) {
    return std::make_unique<RacingBytes>(in, last_.first, last_.second);
  }

 private:
  qbxtest::FakeKernel& kernel_;
  size_t capacity_;
  MemoryRegionID id_;
  ORegionHandle handle_ = 0;
  std::pair<uint8_t*, size_t> last_{nullptr, 0};
};

}  // namespace qbxfuzz
