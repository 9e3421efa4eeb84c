// Requests of the service manager ("OServiceManager"). The replies are OStatusReply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

inline constexpr int32_t kServiceManagerRegisterSelector = 4;
inline constexpr int32_t kServiceManagerCleanUpSelector = 5;
inline constexpr int32_t kServiceManagerConnectSelector = 6;
inline constexpr int32_t kServiceManagerDisconnectSelector = 7;
// Counts the terminating NUL, so a name has at most 127 characters.
inline constexpr size_t kServiceNameLength = 128;

struct ORegisterServiceEntryRequest {
  int32_t type = 9;
  OID oid = -1;
  int32_t selector = -1;
  // Zeroed in full, so a shorter name is already terminated and no stray bytes are sent after it.
  char name[kServiceNameLength] = {};
};
// Three 4-byte words and 128 bytes of name give 140 without padding; the record is sent as raw
// bytes, so its layout must stay fixed.
static_assert(sizeof(ORegisterServiceEntryRequest) == 140);
static_assert(offsetof(ORegisterServiceEntryRequest, type) == 0 &&
              offsetof(ORegisterServiceEntryRequest, oid) == 4 &&
              offsetof(ORegisterServiceEntryRequest, selector) == 8 &&
              offsetof(ORegisterServiceEntryRequest, name) == 12);

// Carries no service name: the entries to drop are chosen by their owner's OID alone.
struct OCleanUpServiceEntriesRequest {
  int32_t type = 4;
  OID oid = -1;
};
static_assert(sizeof(OCleanUpServiceEntriesRequest) == 8);
static_assert(offsetof(OCleanUpServiceEntriesRequest, type) == 0 &&
              offsetof(OCleanUpServiceEntriesRequest, oid) == 4);

// Connect and Disconnect carry one zero word.
struct OServiceManagerPlainRequest {
  int32_t zero = 0;
};
static_assert(sizeof(OServiceManagerPlainRequest) == 4);
