// Kernel calls of an object program. Each function is a thin stub: call-table functions jump
// through the loader's table slot, trap functions fill an argument block and trap. A stub whose
// table or trap is not installed returns kKernelAbsent and does nothing.
//
// Status: 0 is success; any other value is the kernel's error code, returned unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

namespace zelko {
inline constexpr OStatus kKernelAbsent = 1;
}

// A reply box: where the answer to a message sent with SendWithRBox is collected. Preset {-1, 0}.
struct RBoxID {
  int32_t owner = -1;
  int32_t index = 0;
  friend bool operator==(const RBoxID&, const RBoxID&) = default;
};
static_assert(sizeof(RBoxID) == 8);

// Descriptor an observer hands to Receive when it waits for a control reply: {15, 0, box}.
struct ReceiveDescriptor {
  int32_t kind = 15;
  int32_t zero = 0;
  RBoxID box;
};
static_assert(sizeof(ReceiveDescriptor) == 16);

// ---- Call table ------------------------------------------------------------------------------
[[nodiscard]] OStatus Call(OServiceEntry target, const void* msg, size_t size, void* reply,
                           size_t replySize);
[[nodiscard]] OStatus DeleteRegion(void* address);
void EndOfEntry();
[[nodiscard]] OStatus Find(const char* name, OServiceEntry* entry);
[[nodiscard]] OStatus NewRegion(size_t size, void** address);
[[nodiscard]] OStatus Reply(const void* msg, size_t size);
void ExitInvocation(int32_t a, int32_t b);
[[nodiscard]] OStatus Send(OServiceEntry target, const void* msg, size_t size);
[[nodiscard]] OStatus SendWithRBox(OServiceEntry target, const void* msg, size_t size, RBoxID* box);
[[nodiscard]] OStatus WhoAmI(OID* oid);
void EndOfStartup();
[[nodiscard]] OStatus NewSharedMemoryRegion(size_t size, uint32_t flags, MemoryRegionID* id,
                                            void** base);
[[nodiscard]] OStatus AllowToAttachMemoryRegion(MemoryRegionID id, int32_t who, int32_t a,
                                                int32_t b);
[[nodiscard]] OStatus AttachMemoryRegion(MemoryRegionID id, uint32_t flags, void** base);
[[nodiscard]] OStatus DetachMemoryRegion(MemoryRegionID id);
[[nodiscard]] OStatus DeleteSharedMemoryRegion(MemoryRegionID id);
[[nodiscard]] OStatus GetPageSize(size_t* size);
// Host extension: the entry that sent the message which started the current invocation, as the
// kernel saw it (not as the message claims). {-1, -1} outside an invocation.
[[nodiscard]] OStatus SenderOfInvocation(OServiceEntry* sender);
// Host extension: the size in bytes of a shared memory region attached in this process, so that a
// receiver can check that what a message names lies inside the region.
[[nodiscard]] OStatus SizeOfMemoryRegion(MemoryRegionID id, size_t* size);
// Host extensions for the host's own programs (system objects, simulated robot, clients); robot
// objects never call them. HostSetTimer: the kernel sends the caller a TimerMessage on `selector`
// (one the caller registered) when the virtual clock reaches timeUs. HostNow: the virtual time.
[[nodiscard]] OStatus HostSetTimer(uint64_t timeUs, int32_t selector);
[[nodiscard]] OStatus HostNow(uint64_t* timeUs);

// The message of a platform timer (host only).
struct TimerMessage {
  uint64_t timeUs;  // the time the caller asked for
};
static_assert(sizeof(TimerMessage) == 8);

extern "C" void Sorlan_Podule_call_podule_ctors_ZELKOPodule_(int32_t zero);
extern "C" void Sorlan_Podule_call_podule_dtors_ZELKOPodule_(int32_t zero);

// ---- Trap ------------------------------------------------------------------------------------
namespace zelko {

// Trap numbers: {space, call}.
inline constexpr int32_t kTrapSpaceKernel = 0;
inline constexpr int32_t kTrapSpaceConsole = 16;
inline constexpr int32_t kTrapReceive = 2;
inline constexpr int32_t kTrapCleanRBox = 7;
inline constexpr int32_t kTrapSetReplyEvent = 10;
inline constexpr int32_t kTrapStartupFollowUp = 14;
inline constexpr int32_t kTrapRegisterEntryTable = 20;
inline constexpr int32_t kTrapDelete = 32;
inline constexpr int32_t kTrapConsoleWrite = 4;
inline constexpr int32_t kTrapConsoleRead = 5;

// Argument blocks: the arguments in order, then room for outputs, then the status word that the
// caller presets to 1 and the kernel overwrites (0 = success). They never leave the process.
struct ReceiveBlock {
  RBoxID box;
  void* buffer;
  size_t bufferSize;
  uint32_t* received;  // out: bytes of the reply (may be null)
  const ReceiveDescriptor* descriptor;
  int32_t status = 1;
};
struct RBoxBlock {
  RBoxID box;
  int32_t status = 1;
};
struct SetReplyEventBlock {
  RBoxID box;
  int32_t args[5];
  int32_t status = 1;
};
struct StatusBlock {
  int32_t status = 1;
};
struct RegisterEntryTableBlock {
  int32_t count;
  const void* table;
  int32_t status = 1;
};
struct StartupFollowUpBlock {
  int32_t code;  // 13
  int32_t count;
  int32_t status = 1;
};
struct ConsoleBlock {
  int32_t descriptor;
  void* buffer;
  size_t length;
};

}  // namespace zelko

extern "C" {
// The trap: one entry into the kernel with a space number, a call number and an argument block.
// Returns the trap's own result; the call's status is the block's status word.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the system's own name for the trap.
int32_t _Exec(int32_t space, int32_t call, void* block);
// The end of the program's globals, run by Delete before it traps: the counterpart of the start-up
// routine's InitGlobals, provided by the platform. Globals of an object process on this host are
// never destroyed (the process ends without running exit functions, and the kernel refuses
// Delete), so the runtime's default ends nothing; a platform that deletes objects supplies its own.
void TermGlobals();
}

[[nodiscard]] OStatus Receive(RBoxID box, void* buffer, size_t size, uint32_t* received,
                              const ReceiveDescriptor* descriptor);
[[nodiscard]] OStatus CleanRBox(RBoxID box);
[[nodiscard]] OStatus SetReplyEvent(RBoxID box, int32_t a, int32_t b, int32_t c, int32_t d,
                                    int32_t e);
// Runs TermGlobals, then traps.
[[nodiscard]] OStatus Delete();
