// The loader's side of the call table: each slot either answers locally (WhoAmI, private regions,
// page size, the current invocation's sender) or becomes one request to the kernel.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/common/demand.h"
#include "host/common/memory_fault.h"
#include "host/common/posix_call.h"
#include "host/loader/loader.h"
#include "runtime/kernel/call_table.h"
#include "runtime/kernel/kernel_calls.h"

namespace host::loader {
namespace {

using wire::Op;

wire::MessageRecord MessageTo(OServiceEntry target, size_t size, size_t replyCapacity = 0) {
  return {target, static_cast<uint32_t>(size), static_cast<uint32_t>(replyCapacity)};
}

[[nodiscard]] OStatus LdCall(OServiceEntry target, const void* msg, size_t size, void* reply,
                             size_t replySize) {
  if (size > wire::kMaxMessage) return wire::kTooLarge;
  auto record = MessageTo(target, size, std::min<size_t>(replySize, wire::kMaxMessage));
  const uint8_t* data = nullptr;
  auto result = Transact(Op::kCall, &record, sizeof record, msg, size, &data);
  if (result.status == 0 && reply != nullptr) {
    std::memcpy(reply, data, std::min<size_t>(result.size, replySize));
  }
  return result.status;
}

[[nodiscard]] OStatus LdSendWithRBox(OServiceEntry target, const void* msg, size_t size,
                                     RBoxID* box) {
  if (size > wire::kMaxMessage) return wire::kTooLarge;
  auto record = MessageTo(target, size);
  auto result = Transact(Op::kSendWithRBox, &record, sizeof record, msg, size);
  if (result.status == 0 && box != nullptr) *box = result.box;
  return result.status;
}

// Answers locally: the loader knows whether anybody waits for this invocation's answer, so the
// reply travels one way and the callee does not wait for the kernel. It is held until the
// invocation ends or the entry makes its next kernel request, whichever comes first.
[[nodiscard]] OStatus LdReply(const void* msg, size_t size) {
  Invocation& inv = L().invocation;
  if (!inv.active || !inv.answerable || inv.replied) return wire::kNothingToAnswer;
  if (size > wire::kMaxMessage) return wire::kTooLarge;
  inv.replied = true;
  auto bytes = static_cast<const uint8_t*>(msg);
  L().pendingReply.assign(bytes, bytes + size);
  L().replyPending = true;
  return 0;
}

// Ends the invocation from however deep inside the entry function: back to the dispatch loop.
[[noreturn]] void EndInvocation() {
  State& s = L();
  if (s.invocation.active) std::longjmp(s.invocation.jump, 1);
  if (s.inStartup && s.startupArmed) std::longjmp(s.startupJump, 1);
  std::fprintf(stderr, "zelko loader: %s ended an invocation outside of one\n", s.name.c_str());
  std::fflush(nullptr);
  std::_Exit(70);
}
void LdEndOfEntry() { EndInvocation(); }
void LdExitInvocation(int32_t, int32_t) { EndInvocation(); }

[[nodiscard]] OStatus LdFind(const char* name, OServiceEntry* entry) {
  if (name == nullptr || std::strlen(name) >= wire::kNameLength) return wire::kBadRequest;
  wire::NameRecord record{};
  std::strcpy(record.name, name);
  auto result = Transact(Op::kFind, &record, sizeof record);
  if (result.status == 0 && entry != nullptr) *entry = result.entry;
  return result.status;
}

[[nodiscard]] OStatus LdWhoAmI(OID* oid) {
  *oid = L().self;
  return 0;
}

[[nodiscard]] OStatus LdSenderOfInvocation(OServiceEntry* sender) {
  const Invocation& inv = L().invocation;
  *sender = inv.active ? inv.sender : OServiceEntry{-1, -1};
  return 0;
}

void LdEndOfStartup() {
  State& s = L();
  if (!s.inStartup) return;
  s.inStartup = false;
  SendOneWay(Op::kEndOfStartup);
}

[[nodiscard]] OStatus LdNewRegion(size_t size, void** address) {
  if (size == 0 || address == nullptr) return wire::kBadRequest;
  // A size the process has no room for is the object's to hear of (kTooLarge), not a fault here.
  void* p = QBX_POSIX_TRY_FAILS_AS(
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0), MAP_FAILED);
  if (p == MAP_FAILED) return wire::kTooLarge;
  L().privateRegions[p] = size;
  *address = p;
  return 0;
}

[[nodiscard]] OStatus LdDeleteRegion(void* address) {
  auto& regions = L().privateRegions;
  auto it = regions.find(address);
  if (it == regions.end()) return wire::kNoRegion;
  QBX_POSIX_CALL(munmap(it->first, it->second));
  regions.erase(it);
  return 0;
}

[[nodiscard]] OStatus LdGetPageSize(size_t* size) {
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return wire::kNotSupported;
  *size = static_cast<size_t>(page);
  return 0;
}

// Maps a region the kernel handed over, at `at` when it is not null (in place of a mapping of the
// same region); the descriptor is not needed once mapped. A region attached for reading only comes
// with a descriptor that cannot map it writable. A process without room for one more descriptor
// receives the answer without it: the region cannot be had here, as when it cannot be mapped.
void* MapDescriptor(int fd, size_t size, bool writable, void* at) {
  if (fd == -1) return MAP_FAILED;
  const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  void* p = QBX_POSIX_CALL_FAILS_AS(
      mmap(at, size, protection, MAP_SHARED | (at != nullptr ? MAP_FIXED : 0), fd, 0), MAP_FAILED);
  QBX_POSIX_CALL(close(fd));
  return p;
}

// A new mapping. Inside the kernel's process it is watched, so that a region cut short under it
// ends its owner rather than the kernel (host/common/memory_fault.h).
[[nodiscard]] OStatus MapRegion(MemoryRegionID id, int fd, size_t size, bool writable,
                                void** base) {
  void* p = MapDescriptor(fd, size, writable, nullptr);
  if (p == MAP_FAILED) return wire::kTooLarge;
  const int watch = WatchSharedMemory(p, size, SharedMemoryKind::kRegion, id);
  L().mappings[id] = {p, size, 1, writable, watch};
  *base = p;
  return 0;
}

// Sends a region request whose answer brings the region's descriptor (a new region, an attach):
// the answer, with its status, the region's size and, for a new region, its id. A descriptor that
// comes with a refusal is closed at once: only a region granted is mapped.
wire::ResultRecord RequestDescriptor(Op op, const wire::RegionRecord& record, int* fd) {
  auto result = Transact(op, &record, sizeof record, nullptr, 0, nullptr, fd);
  if (result.status != 0 && *fd != -1) {
    QBX_POSIX_CALL(close(*fd));
    *fd = -1;
  }
  return result;
}

wire::ResultRecord RequestAttach(MemoryRegionID id, uint32_t flags, int* fd) {
  wire::RegionRecord record{};
  record.id = id;
  record.flags = flags;
  return RequestDescriptor(Op::kAttach, record, fd);
}

// A second attach that asks to write a region mapped for reading only: the same base, mapped anew
// with a descriptor that writes.
[[nodiscard]] OStatus MakeWritable(MemoryRegionID id, Mapping& mapping) {
  int fd = -1;
  auto result = RequestAttach(id, 2, &fd);
  if (result.status != 0) return result.status;
  if (MapDescriptor(fd, mapping.size, true, mapping.base) == MAP_FAILED) return wire::kTooLarge;
  mapping.writable = true;
  return 0;
}

[[nodiscard]] OStatus LdNewShared(size_t size, uint32_t flags, MemoryRegionID* id, void** base) {
  wire::RegionRecord record{};
  record.size = size;
  record.flags = flags;
  int fd = -1;
  auto result = RequestDescriptor(Op::kNewShared, record, &fd);
  if (result.status != 0) return result.status;
  OStatus mapped = MapRegion(result.id, fd, result.value, true, base);
  if (mapped == 0) {
    *id = result.id;
  } else {
    // The caller never learns the id: the region goes, so it does not count against its limits.
    record = {};
    record.id = result.id;
    Transact(Op::kDeleteShared, &record, sizeof record);
  }
  return mapped;
}

[[nodiscard]] OStatus LdAllow(MemoryRegionID id, int32_t who, int32_t a, int32_t b) {
  wire::RegionRecord record{};
  record.id = id;
  record.who = who;
  record.a = a;
  record.b = b;
  return Transact(Op::kAllowAttach, &record, sizeof record).status;
}

[[nodiscard]] OStatus LdAttach(MemoryRegionID id, uint32_t flags, void** base) {
  State& s = L();
  if (auto it = s.mappings.find(id); it != s.mappings.end()) {
    // A second attach in one process gives the same base.
    Mapping& mapping = it->second;
    if (flags == 2 && !mapping.writable) {
      if (OStatus status = MakeWritable(id, mapping); status != 0) return status;
    }
    ++mapping.count;
    *base = mapping.base;
    return 0;
  }
  int fd = -1;
  auto result = RequestAttach(id, flags, &fd);
  if (result.status != 0) return result.status;
  return MapRegion(id, fd, result.value, flags == 2, base);
}

void Unmap(std::map<MemoryRegionID, Mapping>::iterator it) {
  UnwatchSharedMemory(it->second.watch);
  QBX_POSIX_CALL(munmap(it->second.base, it->second.size));
  L().mappings.erase(it);
}

[[nodiscard]] OStatus LdDetach(MemoryRegionID id) {
  auto& mappings = L().mappings;
  auto it = mappings.find(id);
  if (it == mappings.end()) return wire::kNoRegion;
  // A mapping leaves the table with its last attach.
  QBX_DEMAND(it->second.count > 0);
  if (--it->second.count == 0) Unmap(it);
  return 0;
}

[[nodiscard]] OStatus LdDeleteShared(MemoryRegionID id) {
  wire::RegionRecord record{};
  record.id = id;
  OStatus status = Transact(Op::kDeleteShared, &record, sizeof record).status;
  if (status == 0) {
    // The creator's own mapping goes with the region; other objects keep theirs.
    if (auto it = L().mappings.find(id); it != L().mappings.end()) Unmap(it);
  }
  return status;
}

[[nodiscard]] OStatus LdSizeOfMemoryRegion(MemoryRegionID id, size_t* size) {
  auto it = L().mappings.find(id);
  if (it == L().mappings.end()) return wire::kNoRegion;
  *size = it->second.size;
  return 0;
}

void LdPodule(int32_t) {}

template <typename Fn>
zelko::CallTableEntry E(Fn fn) {
  return reinterpret_cast<zelko::CallTableEntry>(fn);
}

zelko::CallTableEntry table[zelko::kCallTableSlots];

}  // namespace

[[nodiscard]] int32_t Trap(int32_t space, int32_t call, void* block);

void InstallKernelCalls() {
  table[zelko::kSlotPoduleCtors] = E(&LdPodule);
  table[zelko::kSlotPoduleDtors] = E(&LdPodule);
  table[zelko::kSlotCall] = E(&LdCall);
  table[zelko::kSlotSenderOfInvocation] = E(&LdSenderOfInvocation);
  table[zelko::kSlotHostSetTimer] = E(&SetTimer);
  table[zelko::kSlotHostNow] = E(&Now);
  table[zelko::kSlotDeleteRegion] = E(&LdDeleteRegion);
  table[zelko::kSlotSizeOfMemoryRegion] = E(&LdSizeOfMemoryRegion);
  table[zelko::kSlotEndOfEntry] = E(&LdEndOfEntry);
  table[zelko::kSlotFind] = E(&LdFind);
  table[zelko::kSlotNewRegion] = E(&LdNewRegion);
  table[zelko::kSlotReply] = E(&LdReply);
  table[zelko::kSlotExitInvocation] = E(&LdExitInvocation);
  table[zelko::kSlotSend] = E(&SendMessage);
  table[zelko::kSlotSendWithRBox] = E(&LdSendWithRBox);
  table[zelko::kSlotWhoAmI] = E(&LdWhoAmI);
  table[zelko::kSlotEndOfStartup] = E(&LdEndOfStartup);
  table[zelko::kSlotNewSharedMemoryRegion] = E(&LdNewShared);
  table[zelko::kSlotAllowToAttachMemoryRegion] = E(&LdAllow);
  table[zelko::kSlotAttachMemoryRegion] = E(&LdAttach);
  table[zelko::kSlotDetachMemoryRegion] = E(&LdDetach);
  table[zelko::kSlotDeleteSharedMemoryRegion] = E(&LdDeleteShared);
  table[zelko::kSlotGetPageSize] = E(&LdGetPageSize);
  Sorlan_Podule_pGOT_ZELKOPodule_ = table;
  zelko_trap_vector = &Trap;
}

}  // namespace host::loader
