// The self-call mailbox: lets an observer add or remove itself at a subject of its own object. The
// subject's control entry is called directly inside the current invocation, and the subject's
// answer is kept in a reply box in process memory until the caller collects it.
//
// Statuses: 0 success; 2 unknown box state; 5 no place for the box pointer; 6 no memory for the
// reply; 16 no entry for the selector; 18 box not found or abandoned; 19 no answer / no pending
// call / already answered; 23 the reply found no memory; 24 buffer too small; 28 not answered yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "runtime/object/entry_table.h"
#include "runtime/status.h"

struct SelfReplyMsgInfo {
  enum State : int32_t { kWaiting = 0, kAnswered = 1, kAbandoned = 2, kFailed = 3 };
  char* data = nullptr;
  uint32_t size = 0;
  int32_t state = kWaiting;
};

// Pending boxes; the innermost pending call's box is the last.
extern std::list<SelfReplyMsgInfo*> SelfReplyBuffer_;

[[nodiscard]] OStatus SendSelfWithRBox(int selector, const void* message, size_t size,
                                       SelfReplyMsgInfo** box);
[[nodiscard]] OStatus ReplySelf(const void* reply, size_t size);
[[nodiscard]] OStatus ReceiveSelf(SelfReplyMsgInfo* box, void* buffer, size_t bufferSize,
                                  size_t* replySize);
[[nodiscard]] OStatus CleanSelfRBox(SelfReplyMsgInfo* box);
[[nodiscard]] OStatus CallSelf(int selector, const void* message, size_t size, void* buffer,
                               size_t bufferSize);

// True while a self-call waits for its answer, i.e. the current control message came through the
// mailbox from this object itself.
bool SelfCallPending();
