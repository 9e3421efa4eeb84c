// The two ways an object program reaches its kernel: a call table of 41 slots that the loader
// fills, and a trap that takes a space number, a call number and an argument block.
//
// On the robot the loader writes the table address into the program image; on this host the
// loader process-part (host/loader) or an in-process fake kernel of a unit test installs both
// before the first kernel call. Nothing else in runtime/, services/ or objects/ reaches the
// operating system.
#pragma once

#include <cstdint>

namespace zelko {

inline constexpr int kCallTableSlots = 41;

// Slot numbers of the call table. Slots not named here are not used by the robot objects; the
// host platform uses a few of them for its own extensions (marked "host").
enum CallSlot : int {
  kSlotPoduleCtors = 0,
  kSlotPoduleDtors = 1,
  kSlotCall = 2,
  kSlotSenderOfInvocation = 3,  // host: true sender of the message that started this invocation
  kSlotHostSetTimer = 4,        // host: wake me at a virtual time on one of my selectors
  kSlotHostNow = 5,             // host: the virtual time now
  kSlotDeleteRegion = 6,
  kSlotSizeOfMemoryRegion = 9,  // host: size of a shared region attached in this process
  kSlotEndOfEntry = 7,
  kSlotFind = 8,
  kSlotNewRegion = 12,
  kSlotReply = 15,
  kSlotExitInvocation = 16,
  kSlotSend = 17,
  kSlotSendWithRBox = 18,
  kSlotWhoAmI = 25,
  kSlotEndOfStartup = 26,
  kSlotNewSharedMemoryRegion = 27,
  kSlotAllowToAttachMemoryRegion = 28,
  kSlotAttachMemoryRegion = 29,
  kSlotDetachMemoryRegion = 30,
  kSlotDeleteSharedMemoryRegion = 34,
  kSlotGetPageSize = 35,
};

using CallTableEntry = void (*)();
using TrapEntry = int32_t (*)(int32_t space, int32_t call, void* block);

}  // namespace zelko

// Address of the loader's call table (null until a loader or fake kernel installs one).
extern "C" zelko::CallTableEntry* Sorlan_Podule_pGOT_ZELKOPodule_;
// The trap's kernel side (null until installed).
extern "C" zelko::TrapEntry zelko_trap_vector;
