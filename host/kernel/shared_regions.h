// Shared memory regions of the kernel: memfd-backed, ids global, non-zero and never reused.
// The creator owns a region; others attach it only when the owner allowed them. Every region is
// sealed against being cut or grown before its owner gets it (host/common/sealed_memory.h).
#pragma once

#include <cstdint>
#include <map>

#include "runtime/types.h"

namespace host::kernel {

class SharedRegions {
 public:
  // Ids are given from firstId up (a test starts near the last one).
  explicit SharedRegions(MemoryRegionID firstId = 1) : nextId_(firstId) {}
  ~SharedRegions();

  // Status 0 and a new id with a descriptor the caller passes on (and keeps owned by the table);
  // kNoDescriptors when the process or the machine has no descriptor left (lastError() says
  // which), kTooLarge for a size it cannot have, kOverLimit once every id up to the largest
  // MemoryRegionID has been given (an id is never given twice).
  [[nodiscard]] int32_t Create(OID owner, uint64_t size, uint32_t flags, MemoryRegionID* id,
                               int* fd);
  // who, a, b = 1, 0, 0: any object may attach; 0, oid, 0: that object may.
  [[nodiscard]] int32_t Allow(OID caller, MemoryRegionID id, int32_t who, int32_t a, int32_t b);
  // Flags 1 (read) or 2 (read and write). The owner and the allowed objects may attach. The
  // descriptor is the caller's own, to pass on and close; with flag 1 it is open for reading only.
  // kNoDescriptors as for Create.
  [[nodiscard]] int32_t Attach(OID caller, MemoryRegionID id, uint32_t flags, int* fd,
                               uint64_t* size);
  // The owner of a live region, or -1.
  OID OwnerOf(MemoryRegionID id) const;
  // Only the owner deletes; mappings that objects hold stay valid.
  [[nodiscard]] int32_t Delete(OID caller, MemoryRegionID id);

  size_t LiveCount() const { return regions_.size(); }
  // The errno of the last Create or Attach that found no descriptor.
  int lastError() const { return lastError_; }
  // Regions the object owns and their bytes together.
  struct Usage {
    uint64_t count = 0;
    uint64_t bytes = 0;
  };
  Usage UsageOf(OID owner) const;

  static constexpr uint64_t kMaxSize = uint64_t{1} << 30;

 private:
  struct Region {
    OID owner;
    uint64_t size;
    int fd;
    bool anyMayAttach = false;
    std::map<OID, bool> allowed;
  };
  [[nodiscard]] int32_t NoFile();

  std::map<MemoryRegionID, Region> regions_;
  int64_t nextId_;  // wider than an id: past the largest one, ids are used up
  int lastError_ = 0;
};

}  // namespace host::kernel
