// Jump stubs of the call table and the trap wrappers.
#include "runtime/kernel/kernel_calls.h"

#include "runtime/kernel/call_table.h"
#include "runtime/kernel/podule_glue.h"
#include "runtime/object/library_static.h"

extern "C" {
// Both pointers are null before any static constructor runs, so a kernel call made too early gets
// kKernelAbsent instead of jumping through a wild address. C linkage gives them the plain names by
// which other code can install them.
zelko::CallTableEntry* Sorlan_Podule_pGOT_ZELKOPodule_ = nullptr;
zelko::TrapEntry zelko_trap_vector = nullptr;
}

// Among the library statics, after the loader has installed the call table.
QBX_LIBRARY_STATIC Sorlan_Podule_ZELKOPodule_ctor_ Sorlan_Podule_ZELKOPodule_ctor_instance_;

namespace {

// The table entry of a slot cast to the stub's own signature; null when no loader installed one.
template <typename Fn>
Fn Slot(zelko::CallSlot slot) {
  // The table pointer is tested before it is indexed. An empty entry in an installed table also
  // comes out null, so callers have one test for both cases. The slot is not range-checked: each
  // CallSlot value must stay below kCallTableSlots.
  if (Sorlan_Podule_pGOT_ZELKOPodule_ == nullptr) return nullptr;
  return reinterpret_cast<Fn>(Sorlan_Podule_pGOT_ZELKOPodule_[slot]);
}

// Forwards a call to its table slot, or answers kKernelAbsent when the slot is empty.
template <typename... Args>
[[nodiscard]] OStatus Forward(zelko::CallSlot slot, Args... args) {
  // The function type is built from the argument types, so NewRegion calls slot 12 as OStatus
  // (*)(size_t, void**). Changing a stub's parameter type therefore changes the signature used for
  // the jump, with no complaint from the compiler if the table's function differs.
  auto fn = Slot<OStatus (*)(Args...)>(slot);
  return fn ? fn(args...) : zelko::kKernelAbsent;
}

// There is no status to return, so an empty slot is passed over in silence and the stub simply
// returns. After ExitInvocation or EndOfEntry the caller's next statement then runs.
template <typename... Args>
void ForwardVoid(zelko::CallSlot slot, Args... args) {
  if (auto fn = Slot<void (*)(Args...)>(slot)) fn(args...);
}

}  // namespace

OStatus Call(OServiceEntry target, const void* msg, size_t size, void* reply, size_t replySize) {
  return Forward(zelko::kSlotCall, target, msg, size, reply, replySize);
}
OStatus DeleteRegion(void* address) { return Forward(zelko::kSlotDeleteRegion, address); }
void EndOfEntry() { ForwardVoid(zelko::kSlotEndOfEntry); }
OStatus Find(const char* name, OServiceEntry* entry) {
  return Forward(zelko::kSlotFind, name, entry);
}
// Without a table the result is 1 and *address is not written, so use the address only after 0.
// The same holds for the outputs of the other stubs.
OStatus NewRegion(size_t size, void** address) {
  return Forward(zelko::kSlotNewRegion, size, address);
}
OStatus Reply(const void* msg, size_t size) { return Forward(zelko::kSlotReply, msg, size); }
void ExitInvocation(int32_t a, int32_t b) { ForwardVoid(zelko::kSlotExitInvocation, a, b); }
OStatus Send(OServiceEntry target, const void* msg, size_t size) {
  return Forward(zelko::kSlotSend, target, msg, size);
}
OStatus SendWithRBox(OServiceEntry target, const void* msg, size_t size, RBoxID* box) {
  return Forward(zelko::kSlotSendWithRBox, target, msg, size, box);
}
OStatus WhoAmI(OID* oid) { return Forward(zelko::kSlotWhoAmI, oid); }
void EndOfStartup() { ForwardVoid(zelko::kSlotEndOfStartup); }
OStatus NewSharedMemoryRegion(size_t size, uint32_t flags, MemoryRegionID* id, void** base) {
  return Forward(zelko::kSlotNewSharedMemoryRegion, size, flags, id, base);
}
OStatus AllowToAttachMemoryRegion(MemoryRegionID id, int32_t who, int32_t a, int32_t b) {
  return Forward(zelko::kSlotAllowToAttachMemoryRegion, id, who, a, b);
}
OStatus AttachMemoryRegion(MemoryRegionID id, uint32_t flags, void** base) {
  return Forward(zelko::kSlotAttachMemoryRegion, id, flags, base);
}
OStatus DetachMemoryRegion(MemoryRegionID id) {
  return Forward(zelko::kSlotDetachMemoryRegion, id);
}
OStatus DeleteSharedMemoryRegion(MemoryRegionID id) {
  return Forward(zelko::kSlotDeleteSharedMemoryRegion, id);
}
OStatus GetPageSize(size_t* size) { return Forward(zelko::kSlotGetPageSize, size); }
OStatus SenderOfInvocation(OServiceEntry* sender) {
  return Forward(zelko::kSlotSenderOfInvocation, sender);
}
OStatus SizeOfMemoryRegion(MemoryRegionID id, size_t* size) {
  return Forward(zelko::kSlotSizeOfMemoryRegion, id, size);
}

OStatus HostSetTimer(uint64_t timeUs, int32_t selector) {
  return Forward(zelko::kSlotHostSetTimer, timeUs, selector);
}
OStatus HostNow(uint64_t* timeUs) { return Forward(zelko::kSlotHostNow, timeUs); }

// Reached from the static instance above with 0. If the table is not installed by then, nothing
// happens and nothing here repeats the call later.
extern "C" void Sorlan_Podule_call_podule_ctors_ZELKOPodule_(int32_t zero) {
  ForwardVoid(zelko::kSlotPoduleCtors, zero);
}
extern "C" void Sorlan_Podule_call_podule_dtors_ZELKOPodule_(int32_t zero) {
  ForwardVoid(zelko::kSlotPoduleDtors, zero);
}

// Without a vector the block is left untouched and the result alone tells of the failure.
extern "C" int32_t _Exec(int32_t space, int32_t call, void* block) {
  return zelko_trap_vector ? zelko_trap_vector(space, call, block) : zelko::kKernelAbsent;
}

// Weak, so that a platform's own definition replaces it wherever that sits in the link.
extern "C" __attribute__((weak)) void TermGlobals() {}

namespace {
// Traps whose result is the block's status word.
template <typename Block>
[[nodiscard]] OStatus Trap(int32_t call, Block& block) {
  // The block is taken by reference, so the kernel writes into the wrapper's own local. A trap
  // result of 3 is returned whatever the status word says; a trap result of 0 hands the decision
  // to the status word.
  OStatus trapped = _Exec(zelko::kTrapSpaceKernel, call, &block);
  return trapped != 0 ? trapped : block.status;
}
}  // namespace

OStatus Receive(RBoxID box, void* buffer, size_t size, uint32_t* received,
                const ReceiveDescriptor* descriptor) {
  // The status is not named here and keeps its preset 1. The block carries pointers, so the reply
  // lands directly in the caller's buffer.
  zelko::ReceiveBlock block{box, buffer, size, received, descriptor};
  return Trap(zelko::kTrapReceive, block);
}
OStatus CleanRBox(RBoxID box) {
  zelko::RBoxBlock block{box};
  return Trap(zelko::kTrapCleanRBox, block);
}
OStatus SetReplyEvent(RBoxID box, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  // The five numbers keep their order, a in args[0] to e in args[4].
  zelko::SetReplyEventBlock block{box, {a, b, c, d, e}};
  return Trap(zelko::kTrapSetReplyEvent, block);
}
OStatus Delete() {
  // This runs before the kernel is asked, so a platform's own TermGlobals has already ended the
  // globals even when the trap then reports a failure.
  TermGlobals();
  zelko::StatusBlock block;
  return Trap(zelko::kTrapDelete, block);
}
