// The message the kernel sends to selectors 0-3 (Init, Start, Stop, Destroy), and the reply every
// life-cycle call gets.
#pragma once

#include <cstddef>
#include <cstdint>

struct LifeCycleMessage {
  int32_t selector;    // word 0: which call
  int32_t reason;      // word 1
  uint32_t paramSize;  // word 2: bytes of parameter from word 3 on
};
static_assert(sizeof(LifeCycleMessage) == 12);
static_assert(offsetof(LifeCycleMessage, selector) == 0 &&
              offsetof(LifeCycleMessage, reason) == 4 &&
              offsetof(LifeCycleMessage, paramSize) == 8);

struct LifeCycleReply {
  int32_t type;  // 2
  int32_t status;
};
static_assert(sizeof(LifeCycleReply) == 8);
static_assert(offsetof(LifeCycleReply, type) == 0 && offsetof(LifeCycleReply, status) == 4);

inline constexpr int32_t kStatusReplyType = 2;
