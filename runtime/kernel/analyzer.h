// Debug introspection calls (trap space 0, calls 41-69). No object of the system calls them;
// they are offered for diagnostic tools. Three shapes:
//   value query:  identifier in, one value out;
//   list query:   a buffer of 32-bit identifiers, its capacity, the count out;
//   the same with an identifier in front.
// Each returns the block's status word (0 = success).
#pragma once

#include <cstdint>

#include "runtime/types.h"

namespace zelko {

// The argument block shared by calls 41-69. It reaches the kernel side as an untyped pointer, so
// the order and types of the members are a contract that the compiler cannot check across the
// trap. It has no constructor: the wrappers fill it with braces in member order, and a new member
// in the middle would shift the values after it.
struct AnalyzerBlock {
  // The identifier sits in args[0], or 0 for a list query without one; the wrappers set the other
  // two to 0.
  int32_t args[3];
  // Null in a value query. The memory stays the caller's and must be valid until the trap returns.
  int32_t* buffer;    // list queries
  // An array int32_t found[16] gives 16 here, although it takes 64 bytes; a value query gives 0.
  uint32_t capacity;  // list queries: room in buffer, in identifiers
  // One pointer serves both shapes, so the meaning of the number behind it depends on the call.
  int32_t* value;     // value: the value; lists: the count
  // Preset to failure, so a call that the kernel never answered cannot pass for a success.
  int32_t status = 1;
};

// The numbers go to the trap as they stand, so they must match the kernel side and cannot be
// reordered. The enum is unscoped so that a name converts to the int32_t that Query takes. The
// values run without a gap, which lets IsAnalyzerCall test just the two ends: a call numbered 70
// would need its upper bound raised as well.
enum AnalyzerCall : int32_t {
  kAnalyzerGetExecSpaces = 41,
  kAnalyzerGetThreadsByExecSpace = 42,
  kAnalyzerGetExecSpaceByThread = 43,
  kAnalyzerGetContextByThread = 44,
  kAnalyzerGetThreadByContext = 45,
  kAnalyzerGetContentsOfExecSpace = 46,
  kAnalyzerGetContentsOfThread = 47,
  kAnalyzerGetContentsOfContext = 48,
  kAnalyzerGetLengthOfMessageQueue = 49,
  kAnalyzerGetSizeOfUsedStack = 50,
  kAnalyzerGetSizeOfFreeMemory = 51,
  kAnalyzerGetNumOfTimeEvents = 52,
  kAnalyzerGetSegmentInfo = 53,
  kAnalyzerGetPAddrFromVAddr = 54,
  kAnalyzerGetDispatchers = 55,
  kAnalyzerGetLengthOfDispatcherMsgQueue = 56,
  kAnalyzerGetLengthOfDispatcherReqQueue = 57,
  kAnalyzerGetMAVMessageQueues = 58,
  kAnalyzerGetLengthOfMAVMessageQueue = 59,
  kAnalyzerGetMutexes = 60,
  kAnalyzerGetKeeperOfMutex = 61,
  kAnalyzerGetWaitersOfMutex = 62,
  kAnalyzerGetShareLocks = 63,
  kAnalyzerGetKeeperOfShareLockForWrite = 64,
  kAnalyzerGetKeepersOfShareLockForRead = 65,
  kAnalyzerGetWaitersOfShareLock = 66,
  kAnalyzerGetEventInfo = 67,
  kAnalyzerGetCondVars = 68,
  kAnalyzerGetWaitersOfCondVar = 69,
};

// Calls 41-69; 59 is the length of a MAV message queue.
constexpr bool IsAnalyzerCall(int32_t call) { return call >= 41 && call <= 69; }

}  // namespace zelko

// Read count and buffer only after a result of 0. With no trap installed the result is 1 and both
// are left as the caller had them.
[[nodiscard]] OStatus AnalyzerGetExecSpaces(int32_t* buffer, uint32_t capacity, int32_t* count);
[[nodiscard]] OStatus AnalyzerGetThreadsByExecSpace(int32_t id, int32_t* buffer, uint32_t capacity,
                                                    int32_t* count);
[[nodiscard]] OStatus AnalyzerGetExecSpaceByThread(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetContextByThread(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetThreadByContext(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetContentsOfExecSpace(int32_t id, int32_t* buffer, uint32_t capacity,
                                                     int32_t* count);
[[nodiscard]] OStatus AnalyzerGetContentsOfThread(int32_t id, int32_t* buffer, uint32_t capacity,
                                                  int32_t* count);
[[nodiscard]] OStatus AnalyzerGetContentsOfContext(int32_t id, int32_t* buffer, uint32_t capacity,
                                                   int32_t* count);
// For example, id 7 with &n builds the block {{7, 0, 0}, nullptr, 0, &n, 1} and traps with space 0
// and call 49.
[[nodiscard]] OStatus AnalyzerGetLengthOfMessageQueue(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetSizeOfUsedStack(int32_t id, int32_t* value);
// The size is returned in an int32_t, so the largest that can be told as a positive number is
// 2147483647.
[[nodiscard]] OStatus AnalyzerGetSizeOfFreeMemory(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetNumOfTimeEvents(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetSegmentInfo(int32_t id, int32_t* buffer, uint32_t capacity,
                                             int32_t* count);
[[nodiscard]] OStatus AnalyzerGetPAddrFromVAddr(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetDispatchers(int32_t* buffer, uint32_t capacity, int32_t* count);
[[nodiscard]] OStatus AnalyzerGetLengthOfDispatcherMsgQueue(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetLengthOfDispatcherReqQueue(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetMAVMessageQueues(int32_t* buffer, uint32_t capacity,
                                                  int32_t* count);
[[nodiscard]] OStatus AnalyzerGetLengthOfMAVMessageQueue(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetMutexes(int32_t* buffer, uint32_t capacity, int32_t* count);
[[nodiscard]] OStatus AnalyzerGetKeeperOfMutex(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetWaitersOfMutex(int32_t id, int32_t* buffer, uint32_t capacity,
                                                int32_t* count);
[[nodiscard]] OStatus AnalyzerGetShareLocks(int32_t* buffer, uint32_t capacity, int32_t* count);
[[nodiscard]] OStatus AnalyzerGetKeeperOfShareLockForWrite(int32_t id, int32_t* value);
[[nodiscard]] OStatus AnalyzerGetKeepersOfShareLockForRead(int32_t id, int32_t* buffer,
                                                           uint32_t capacity, int32_t* count);
[[nodiscard]] OStatus AnalyzerGetWaitersOfShareLock(int32_t id, int32_t* buffer, uint32_t capacity,
                                                    int32_t* count);
[[nodiscard]] OStatus AnalyzerGetEventInfo(int32_t id, int32_t* buffer, uint32_t capacity,
                                           int32_t* count);
[[nodiscard]] OStatus AnalyzerGetCondVars(int32_t* buffer, uint32_t capacity, int32_t* count);
[[nodiscard]] OStatus AnalyzerGetWaitersOfCondVar(int32_t id, int32_t* buffer, uint32_t capacity,
                                                  int32_t* count);
