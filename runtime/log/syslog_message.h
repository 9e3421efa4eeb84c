// The 256-byte record the system logger ("OSystemLogger") takes on selector 4.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

inline constexpr int32_t kSyslogMessageType = 12;
inline constexpr int32_t kSystemLoggerLogSelector = 4;
inline constexpr size_t kSyslogTextSize = 244;

struct OSyslogMessage {
  int32_t type = kSyslogMessageType;
  OID sender = -1;
  int32_t priority = 2;
  char text[kSyslogTextSize] = {};  // NUL-terminated; byte 255 of the record is always 0
};
static_assert(sizeof(OSyslogMessage) == 256);
static_assert(offsetof(OSyslogMessage, type) == 0 && offsetof(OSyslogMessage, sender) == 4 &&
              offsetof(OSyslogMessage, priority) == 8 && offsetof(OSyslogMessage, text) == 12);
