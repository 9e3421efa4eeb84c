/*
 * Turns each diagnostic question into one kernel trap. A wrapper packs its arguments into an
 * AnalyzerBlock; Query hands the block's address to the trap and reduces two results, the trap's
 * own and the block's status word, to one OStatus. The answers do not pass through Query, since
 * the block carries the caller's own pointers to the kernel. The wrappers keep no state between
 * calls and check none of their arguments.
 */
#include "runtime/kernel/analyzer.h"

#include "runtime/kernel/kernel_calls.h"

namespace {
// The block is taken by value, so the status word is written into this call's own copy, which
// lives until the trap has returned.
[[nodiscard]] OStatus Query(int32_t call, zelko::AnalyzerBlock block) {
  OStatus trapped = _Exec(zelko::kTrapSpaceKernel, call, &block);
  // A nonzero trap result wins over the status word: with no trap installed _Exec gives 1 and
  // leaves the block alone. If the trap gives 0 and the status is 5, the caller gets 5; a status
  // word that nobody wrote still holds its preset 1 and so reads as a failure.
  return trapped != 0 ? trapped : block.status;
}
}  // namespace

OStatus AnalyzerGetExecSpaces(int32_t* buffer, uint32_t capacity, int32_t* count) {
  // A list query without an identifier sends zeros in args, and count travels in the block's value
  // member. The status is left out of the braces so that it keeps its default of 1.
  return Query(zelko::kAnalyzerGetExecSpaces, {{0, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetThreadsByExecSpace(int32_t id, int32_t* buffer, uint32_t capacity,
                                      int32_t* count) {
  // The identifier goes into args[0]. Capacity is passed on as a number of elements: for int32_t
  // found[8] it is 8, not 32.
  return Query(zelko::kAnalyzerGetThreadsByExecSpace, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetExecSpaceByThread(int32_t id, int32_t* value) {
  // A value query has no list to fill, so buffer is null and capacity 0; the answer comes back
  // through value alone.
  return Query(zelko::kAnalyzerGetExecSpaceByThread, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetContextByThread(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetContextByThread, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetThreadByContext(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetThreadByContext, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetContentsOfExecSpace(int32_t id, int32_t* buffer, uint32_t capacity,
                                       int32_t* count) {
  return Query(zelko::kAnalyzerGetContentsOfExecSpace, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetContentsOfThread(int32_t id, int32_t* buffer, uint32_t capacity,
                                    int32_t* count) {
  return Query(zelko::kAnalyzerGetContentsOfThread, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetContentsOfContext(int32_t id, int32_t* buffer, uint32_t capacity,
                                     int32_t* count) {
  return Query(zelko::kAnalyzerGetContentsOfContext, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetLengthOfMessageQueue(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetLengthOfMessageQueue, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetSizeOfUsedStack(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetSizeOfUsedStack, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetSizeOfFreeMemory(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetSizeOfFreeMemory, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetNumOfTimeEvents(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetNumOfTimeEvents, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetSegmentInfo(int32_t id, int32_t* buffer, uint32_t capacity, int32_t* count) {
  // This uses the list shape too, so the result arrives as int32_t elements and capacity still
  // counts those, not bytes.
  return Query(zelko::kAnalyzerGetSegmentInfo, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetPAddrFromVAddr(int32_t id, int32_t* value) {
  // The answer is a signed 32-bit number, so one with the top bit set reads as negative:
  // 0x80001000 arrives as -2147479552. Convert it to uint32_t before comparing or printing it as
  // an address.
  return Query(zelko::kAnalyzerGetPAddrFromVAddr, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetDispatchers(int32_t* buffer, uint32_t capacity, int32_t* count) {
  return Query(zelko::kAnalyzerGetDispatchers, {{0, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetLengthOfDispatcherMsgQueue(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetLengthOfDispatcherMsgQueue, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetLengthOfDispatcherReqQueue(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetLengthOfDispatcherReqQueue, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetMAVMessageQueues(int32_t* buffer, uint32_t capacity, int32_t* count) {
  return Query(zelko::kAnalyzerGetMAVMessageQueues, {{0, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetLengthOfMAVMessageQueue(int32_t id, int32_t* value) {
  return Query(zelko::kAnalyzerGetLengthOfMAVMessageQueue, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetMutexes(int32_t* buffer, uint32_t capacity, int32_t* count) {
  return Query(zelko::kAnalyzerGetMutexes, {{0, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetKeeperOfMutex(int32_t id, int32_t* value) {
  // One keeper fits the value shape, while the waiters of the same mutex can be several and need a
  // buffer and a count.
  return Query(zelko::kAnalyzerGetKeeperOfMutex, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetWaitersOfMutex(int32_t id, int32_t* buffer, uint32_t capacity, int32_t* count) {
  return Query(zelko::kAnalyzerGetWaitersOfMutex, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetShareLocks(int32_t* buffer, uint32_t capacity, int32_t* count) {
  return Query(zelko::kAnalyzerGetShareLocks, {{0, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetKeeperOfShareLockForWrite(int32_t id, int32_t* value) {
  // The keeper for writing is a single value; the keepers for reading are asked for as a list.
  return Query(zelko::kAnalyzerGetKeeperOfShareLockForWrite, {{id, 0, 0}, nullptr, 0, value});
}
OStatus AnalyzerGetKeepersOfShareLockForRead(int32_t id, int32_t* buffer, uint32_t capacity,
                                             int32_t* count) {
  return Query(zelko::kAnalyzerGetKeepersOfShareLockForRead, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetWaitersOfShareLock(int32_t id, int32_t* buffer, uint32_t capacity,
                                      int32_t* count) {
  return Query(zelko::kAnalyzerGetWaitersOfShareLock, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetEventInfo(int32_t id, int32_t* buffer, uint32_t capacity, int32_t* count) {
  return Query(zelko::kAnalyzerGetEventInfo, {{id, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetCondVars(int32_t* buffer, uint32_t capacity, int32_t* count) {
  return Query(zelko::kAnalyzerGetCondVars, {{0, 0, 0}, buffer, capacity, count});
}
OStatus AnalyzerGetWaitersOfCondVar(int32_t id, int32_t* buffer, uint32_t capacity,
                                    int32_t* count) {
  return Query(zelko::kAnalyzerGetWaitersOfCondVar, {{id, 0, 0}, buffer, capacity, count});
}
