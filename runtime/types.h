// Basic types shared by every object program and by the host platform that speaks to them.
#pragma once

#include <cstddef>
#include <cstdint>

using OID = int32_t;             // object identifier issued by the operating system; -1 means none
using OStatus = int32_t;         // status of a library operation; 0 is success
using MemoryRegionID = int32_t;  // global id of a shared memory region; never 0 for a live region

inline constexpr OID oNONE_OID = -1;

inline constexpr OStatus oSUCCESS = 0;
inline constexpr OStatus oFAIL = 2;
inline constexpr OStatus oINVALID_ARG = 4;

// One entry point of one object: every connection end point, reply address and request target.
struct OServiceEntry {
  OID oid = -1;
  int32_t selector = -1;

  friend bool operator==(const OServiceEntry&, const OServiceEntry&) = default;
};
static_assert(sizeof(OServiceEntry) == 8);
static_assert(offsetof(OServiceEntry, oid) == 0);
static_assert(offsetof(OServiceEntry, selector) == 4);
