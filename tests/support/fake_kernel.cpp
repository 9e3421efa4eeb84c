/*
 * Answers kernel calls inside the test process from the fields of the current FakeKernel. The
 * constructor fills a call table and points the kernel layer's table and trap globals at it; the
 * destructor clears them again, so code under test may make kernel calls only while the fake
 * lives. Calls pass through a wrapper that pauses allocation counting, then reach an Fk function
 * that reads and updates the fake through K(). Shared regions sit in a map by id, and deleting one
 * only marks it dead.
 */
#include "tests/support/fake_kernel.h"

#include <cstring>

#include "runtime/kernel/call_table.h"
#include "tests/support/allocation_guard.h"

namespace qbxtest {

// One fake may live at a time: the constructor overwrites this pointer and the destructor nulls
// it, while K() dereferences it unchecked.
FakeKernel* FakeKernel::current = nullptr;

namespace {

FakeKernel& K() { return *FakeKernel::current; }

// Takes a copy, so a record stays as it was sent even when the caller reuses its buffer.
std::vector<uint8_t> Bytes(const void* p, size_t n) {
  auto b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

OStatus FkCall(OServiceEntry target, const void* msg, size_t size, void* reply, size_t replySize) {
  K().log.push_back("Call");
  K().calls.push_back({target, Bytes(msg, size)});
  // The handler reads the recorded copy of the request. Without a handler the reply buffer is left
  // untouched and only the scripted status comes back.
  if (K().onCall) return K().onCall(target, K().calls.back().bytes, reply, replySize);
  return K().callStatus;
}
OStatus FkDeleteRegion(void* address) {
  K().log.push_back("DeleteRegion");
  // Matches the calloc in FkNewRegion, so only blocks from there (or null) may be passed.
  std::free(address);
  return K().deleteRegionStatus;
}
void FkEndOfEntry() {
  K().log.push_back("EndOfEntry");
  ++K().exits;
}
OStatus FkFind(const char* name, OServiceEntry* entry) {
  K().log.push_back(std::string("Find ") + name);
  auto it = K().names.find(name);
  // An unknown name returns 1 and leaves the caller's entry as it was.
  if (it == K().names.end()) return 1;
  *entry = it->second;
  return 0;
}
OStatus FkNewRegion(size_t size, void** address) {
  K().log.push_back("NewRegion");
  K().newRegionSizes.push_back(size);
  // The log line and the requested size are kept even for a scripted failure, but the address is
  // not written.
  if (K().newRegionStatus != 0) return K().newRegionStatus;
  *address = std::calloc(1, size);
  return *address ? 0 : 1;
}
OStatus FkReply(const void* msg, size_t size) {
  K().log.push_back("Reply");
  K().replies.push_back({Bytes(msg, size)});
  return 0;
}
void FkExitInvocation(int32_t, int32_t) {
  K().log.push_back("ExitInvocation");
  ++K().exits;
}
OStatus FkSend(OServiceEntry target, const void* msg, size_t size) {
  K().log.push_back("Send");
  // A refused send leaves its log line but no entry in `sent`, which thus holds only accepted
  // messages.
  if (K().sendStatus != 0) return K().sendStatus;
  K().sent.push_back({target, Bytes(msg, size)});
  return 0;
}
OStatus FkSendWithRBox(OServiceEntry target, const void* msg, size_t size, RBoxID* box) {
  K().log.push_back("SendWithRBox");
  if (K().sendStatus != 0) return K().sendStatus;
  // The box number is the message's index in `sent`, plain sends included: with OID 100 and two
  // messages already sent, the box is {100, 2}. Numbering restarts when `sent` is cleared.
  RBoxID b{K().self, static_cast<int32_t>(K().sent.size())};
  if (box) *box = b;
  K().sent.push_back({target, Bytes(msg, size), true, b});
  return 0;
}
OStatus FkWhoAmI(OID* oid) {
  K().log.push_back("WhoAmI");
  *oid = K().self;
  return 0;
}
void FkEndOfStartup() { K().log.push_back("EndOfStartup"); }
OStatus FkNewShared(size_t size, uint32_t, MemoryRegionID* id, void** base) {
  K().log.push_back("NewSharedMemoryRegion");
  if (K().newSharedStatus != 0) return K().newSharedStatus;
  // Taken after the status check, so a scripted failure uses up no id. The base given out below
  // stays valid as regions are added, because map entries do not move.
  MemoryRegionID rid = K().nextRegionId++;
  K().regions[rid].memory.assign(size, 0);
  *id = rid;
  *base = K().regions[rid].memory.data();
  return 0;
}
OStatus FkAllow(MemoryRegionID id, int32_t who, int32_t a, int32_t b) {
  K().log.push_back("AllowToAttachMemoryRegion");
  // Recorded before the outcome is known, so refused requests show up in both lists too.
  K().allowed.push_back(id);
  K().allowArgs.push_back({id, who, a, b});
  if (K().allowStatus != 0) return K().allowStatus;
  return K().regions.count(id) ? 0 : 1;
}
OStatus FkAttach(MemoryRegionID id, uint32_t, void** base) {
  K().log.push_back("AttachMemoryRegion");
  if (K().attachStatus != 0) return K().attachStatus;
  auto it = K().regions.find(id);
  // A deleted region is still in the map, so the live flag is what refuses a new attach.
  if (it == K().regions.end() || !it->second.live) return 1;
  *base = it->second.memory.data();
  return 0;
}
OStatus FkDetach(MemoryRegionID id) {
  K().log.push_back("DetachMemoryRegion");
  K().detached.push_back(id);
  // Detaching changes no state: it succeeds for an id in the map however often it is repeated,
  // also after deletion.
  return K().regions.count(id) ? 0 : 1;
}
OStatus FkDeleteShared(MemoryRegionID id) {
  K().log.push_back("DeleteSharedMemoryRegion");
  K().deleted.push_back(id);
  auto it = K().regions.find(id);
  if (it == K().regions.end()) return 1;
  it->second.live = false;  // memory kept so stale pointers in tests stay readable
  return 0;
}
OStatus FkGetPageSize(size_t* size) {
  K().log.push_back("GetPageSize");
  *size = K().pageSize;
  return 0;
}
OStatus FkSizeOfRegion(MemoryRegionID id, size_t* size) {
  // Works on dead regions too, since their memory keeps its size, and writes no log line.
  auto it = K().regions.find(id);
  if (it == K().regions.end()) return 1;
  *size = it->second.memory.size();
  return 0;
}
OStatus FkSender(OServiceEntry* sender) {
  *sender = K().sender;
  return 0;
}
void FkPoduleCtors(int32_t zero) { K().log.push_back("PoduleCtors " + std::to_string(zero)); }
void FkPoduleDtors(int32_t zero) { K().log.push_back("PoduleDtors " + std::to_string(zero)); }

int32_t FkTrap(int32_t space, int32_t call, void* block) {
  using namespace zelko;
  if (space == kTrapSpaceConsole) {
    auto* b = static_cast<ConsoleBlock*>(block);
    if (call == kTrapConsoleWrite) {
      K().console.append(static_cast<const char*>(b->buffer), b->length);
      return static_cast<int32_t>(b->length);
    }
    if (call == kTrapConsoleRead) {
      // Hands out at most what is left and removes it: with "abc" waiting, a 10-byte read returns
      // 3 and the next returns 0.
      size_t n = std::min(b->length, K().consoleInput.size());
      std::memcpy(b->buffer, K().consoleInput.data(), n);
      K().consoleInput.erase(0, n);
      return static_cast<int32_t>(n);
    }
    return -1;
  }
  // Outside the console space, only the call number selects the answer; the space shows up just in
  // the default case's log line.
  switch (call) {
    case kTrapReceive: {
      K().log.push_back("Receive");
      auto* b = static_cast<ReceiveBlock*>(block);
      // The trap itself returns 0 and the outcome travels in the block's status, which is 1 when
      // no handler is set.
      b->status = K().onReceive ? K().onReceive(b->box, b->buffer, b->bufferSize, b->received) : 1;
      return 0;
    }
    case kTrapCleanRBox:
      K().log.push_back("CleanRBox");
      static_cast<RBoxBlock*>(block)->status = 0;
      return 0;
    case kTrapRegisterEntryTable:
      K().log.push_back("RegisterEntryTable");
      K().registeredCount = static_cast<RegisterEntryTableBlock*>(block)->count;
      static_cast<RegisterEntryTableBlock*>(block)->status = K().registerStatus;
      return 0;
    case kTrapStartupFollowUp:
      K().log.push_back("StartupFollowUp");
      K().followUp = {static_cast<StartupFollowUpBlock*>(block)->code,
                      static_cast<StartupFollowUpBlock*>(block)->count};
      static_cast<StartupFollowUpBlock*>(block)->status = 0;
      return 0;
    default:
      K().log.push_back("Trap " + std::to_string(space) + "/" + std::to_string(call));
      return 0;
  }
}

zelko::CallTableEntry table[zelko::kCallTableSlots];

// Each call is recorded with the allocation count paused: what the fake keeps of a call is the
// test's, not the code's under test.
template <auto Fn>
struct Paused;
// Deduces the result and argument types from the function pointer, so the wrapper has exactly the
// signature of the function it wraps.
template <typename R, typename... A, R (*Fn)(A...)>
struct Paused<Fn> {
  static R Call(A... a) {
    // Lives until the function returns, so allocations in onCall and onReceive handlers go
    // uncounted as well.
    const AllocationPause pause;
    return Fn(a...);
  }
};

template <auto Fn>
zelko::CallTableEntry E() {
  // The table erases the signature, so each Fk function must have the type the kernel-call layer
  // casts its slot back to.
  return reinterpret_cast<zelko::CallTableEntry>(&Paused<Fn>::Call);
}

}  // namespace

// nextRegionId is left alone along with the regions, so a new region never takes the id of an
// earlier one.
void FakeKernel::ClearRecords() {
  self = 100;
  sender = {-1, -1};
  names.clear();
  onCall = nullptr;
  onReceive = nullptr;
  sent.clear();
  calls.clear();
  replies.clear();
  console.clear();
  log.clear();
}

FakeKernel::FakeKernel() {
  current = this;
  // The table is static and outlives each fake. Slots not assigned below stay null.
  for (auto& slot : table) slot = nullptr;
  table[zelko::kSlotPoduleCtors] = E<&FkPoduleCtors>();
  table[zelko::kSlotPoduleDtors] = E<&FkPoduleDtors>();
  table[zelko::kSlotCall] = E<&FkCall>();
  table[zelko::kSlotSenderOfInvocation] = E<&FkSender>();
  table[zelko::kSlotDeleteRegion] = E<&FkDeleteRegion>();
  table[zelko::kSlotSizeOfMemoryRegion] = E<&FkSizeOfRegion>();
  table[zelko::kSlotEndOfEntry] = E<&FkEndOfEntry>();
  table[zelko::kSlotFind] = E<&FkFind>();
  table[zelko::kSlotNewRegion] = E<&FkNewRegion>();
  table[zelko::kSlotReply] = E<&FkReply>();
  table[zelko::kSlotExitInvocation] = E<&FkExitInvocation>();
  table[zelko::kSlotSend] = E<&FkSend>();
  table[zelko::kSlotSendWithRBox] = E<&FkSendWithRBox>();
  table[zelko::kSlotWhoAmI] = E<&FkWhoAmI>();
  table[zelko::kSlotEndOfStartup] = E<&FkEndOfStartup>();
  table[zelko::kSlotNewSharedMemoryRegion] = E<&FkNewShared>();
  table[zelko::kSlotAllowToAttachMemoryRegion] = E<&FkAllow>();
  table[zelko::kSlotAttachMemoryRegion] = E<&FkAttach>();
  table[zelko::kSlotDetachMemoryRegion] = E<&FkDetach>();
  table[zelko::kSlotDeleteSharedMemoryRegion] = E<&FkDeleteShared>();
  table[zelko::kSlotGetPageSize] = E<&FkGetPageSize>();
  Sorlan_Podule_pGOT_ZELKOPodule_ = table;
  zelko_trap_vector = &Paused<&FkTrap>::Call;
}

// The regions are freed with the map, so bases given out earlier dangle from here on. Blocks from
// NewRegion are freed only by DeleteRegion.
FakeKernel::~FakeKernel() {
  Sorlan_Podule_pGOT_ZELKOPodule_ = nullptr;
  zelko_trap_vector = nullptr;
  current = nullptr;
}

// Draws from the same id series as FkNewShared, but leaves no log line and ignores
// newSharedStatus.
MemoryRegionID FakeKernel::MakeForeignRegion(size_t size) {
  MemoryRegionID rid = nextRegionId++;
  regions[rid].memory.assign(size, 0);
  return rid;
}

// Also finds deleted regions; null means the id was never given out.
void* FakeKernel::RegionBase(MemoryRegionID id) {
  auto it = regions.find(id);
  return it == regions.end() ? nullptr : it->second.memory.data();
}

}  // namespace qbxtest
