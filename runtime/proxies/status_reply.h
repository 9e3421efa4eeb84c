// The status reply most system objects answer with: {2, status}, preset to {2, 1} so that a reply
// the system object leaves untouched reads as status 1.
#pragma once

#include <cstddef>
#include <cstdint>

struct OStatusReply {
  int32_t type = 2;
  int32_t status = 1;
};
static_assert(sizeof(OStatusReply) == 8);
static_assert(offsetof(OStatusReply, type) == 0 && offsetof(OStatusReply, status) == 4);
