/*
 * Keeps a table of shared memory regions by id and decides who may attach or delete them. Create
 * makes the memory and the table holds its descriptor until Delete or the destructor closes it; in
 * between, Allow records the permissions that Attach checks. Where a call names a region, an
 * unknown id is refused before the caller's rights are looked at.
 */
#include "host/kernel/shared_regions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

#include "host/common/posix_call.h"
#include "host/common/sealed_memory.h"
#include "host/common/wire.h"

namespace host::kernel {

SharedRegions::~SharedRegions() {
  for (auto& entry : regions_) {
    // Region holds a bare int, so destroying the map alone would leave the descriptors open.
    int fd = entry.second.fd;  // a plain variable: the POSIX-call lambda captures it
    QBX_POSIX_CALL(close(fd));
  }
}

int32_t SharedRegions::Create(OID owner, uint64_t size, uint32_t flags, MemoryRegionID* id,
                              int* fd) {
  if (size == 0 || size > kMaxSize) return wire::kTooLarge;
  if (flags != 1 && flags != 2) return wire::kBadRequest;
  if (nextId_ > std::numeric_limits<MemoryRegionID>::max()) return wire::kOverLimit;
  MemoryRegionID newId = static_cast<MemoryRegionID>(nextId_);
  std::string name = "qbx-region-" + std::to_string(newId);
  // Sealed before the owner gets it: nobody can cut it short under another's mapping.
  int memfd = MakeSealedMemory(name.c_str(), size);
  if (memfd == -1) return NoFile();
  // Moved on only once the memory exists, so a failed Create uses up no id.
  ++nextId_;
  regions_[newId] = Region{owner, size, memfd};
  *id = newId;
  *fd = memfd;
  return wire::kOk;
}

SharedRegions::Usage SharedRegions::UsageOf(OID owner) const {
  Usage usage;
  for (const auto& [id, region] : regions_) {
    // Nothing is kept per owner: each call walks the whole table, and a deleted region stops
    // counting at once.
    if (region.owner != owner) continue;
    ++usage.count;
    usage.bytes += region.size;
  }
  return usage;
}

int32_t SharedRegions::Allow(OID caller, MemoryRegionID id, int32_t who, int32_t a, int32_t b) {
  auto it = regions_.find(id);
  if (it == regions_.end()) return wire::kNoRegion;
  if (it->second.owner != caller) return wire::kNoPermission;
  if (who == 1 && a == 0 && b == 0) {
    it->second.anyMayAttach = true;
    return wire::kOk;
  }
  if (who == 0 && a > 0 && b == 0) {
    // Allowing the same object twice changes nothing, and a permission lasts as long as the
    // region.
    it->second.allowed[a] = true;
    return wire::kOk;
  }
  return wire::kBadRequest;
}

int32_t SharedRegions::Attach(OID caller, MemoryRegionID id, uint32_t flags, int* fd,
                              uint64_t* size) {
  if (flags != 1 && flags != 2) return wire::kBadRequest;
  auto it = regions_.find(id);
  if (it == regions_.end()) return wire::kNoRegion;
  const Region& r = it->second;
  if (r.owner != caller && !r.anyMayAttach && !r.allowed.count(caller)) {
    return wire::kNoPermission;
  }
  // Flag 1 gets a descriptor that can neither write the region nor map it writable.
  *fd = flags == 1 ? ReadOnlyDescriptor(r.fd) : QBX_POSIX_TRY(fcntl(r.fd, F_DUPFD_CLOEXEC, 0));
  // With flag 2 the caller holds a duplicate, so closing it leaves the table's descriptor open.
  if (*fd == -1) return NoFile();
  *size = r.size;
  return wire::kOk;
}

// Out of descriptors is the robot's state, not a fault of the call: the caller reports it.
int32_t SharedRegions::NoFile() {
  // errno is saved first, before another call can change it; a failure other than EMFILE or
  // ENFILE, such as ENOMEM, answers kTooLarge.
  lastError_ = errno;
  return errno == EMFILE || errno == ENFILE ? wire::kNoDescriptors : wire::kTooLarge;
}

OID SharedRegions::OwnerOf(MemoryRegionID id) const {
  auto it = regions_.find(id);
  return it == regions_.end() ? -1 : it->second.owner;
}

int32_t SharedRegions::Delete(OID caller, MemoryRegionID id) {
  auto it = regions_.find(id);
  if (it == regions_.end()) return wire::kNoRegion;
  if (it->second.owner != caller) return wire::kNoPermission;
  // Closed before the erase, which drops the only record of this descriptor.
  QBX_POSIX_CALL(close(it->second.fd));
  regions_.erase(it);
  return wire::kOk;
}

}  // namespace host::kernel
