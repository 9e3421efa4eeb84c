// The status reply {2; status} that most system-object requests answer with. Callers preset it to
// {2, 1}, so a reply that the system object leaves untouched reads as status 1.
#pragma once

#include <cstddef>
#include <cstdint>

struct OStatusReplyRecord {
  int32_t type = 2;
  int32_t status = 1;
};
static_assert(sizeof(OStatusReplyRecord) == 8);
static_assert(offsetof(OStatusReplyRecord, status) == 4);
