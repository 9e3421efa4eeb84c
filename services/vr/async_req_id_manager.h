// OAsyncReqIDManager: the process-wide pool of 32 asynchronous request ids. The virtual robot
// echoes an id back in its answer to an asynchronous request; the caller then returns it with
// DoneAsync.
//
// An id travels in a 32-bit record field, so it is a token: kFirstAsyncID plus the pool slot.
// Free() accepts only tokens that are currently in use, so a stale or forged id is refused with
// 4104.
#pragma once

#include <cstdint>

#include "runtime/status.h"
#include "services/vr/olist.h"

using AsyncReqID = uint32_t;

inline constexpr AsyncReqID kNoAsyncID = 0xFFFFFFFFu;  // Allocate() when the pool is empty
inline constexpr AsyncReqID kFirstAsyncID = 0x00A50000u;
inline constexpr int kAsyncIDCount = 32;

class OAsyncReqIDManager {
 public:
  OAsyncReqIDManager();

  AsyncReqID Allocate();  // first freed, first handed out; kNoAsyncID when none is free
  [[nodiscard]] OStatus Free(AsyncReqID id);
  int InUse() { return used_.Size(); }

 private:
  OList<AsyncReqID, kAsyncIDCount> free_;
  OList<AsyncReqID, kAsyncIDCount> used_;
};
