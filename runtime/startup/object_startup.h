// The start-up routine of every object program; the entry table's terminator names it.
//
// Order: heap size, static constructors (InitGlobals), registration of the entry table (trap
// 0/20), the follow-up {13, n} (trap 0/14) only when the registration succeeded, and EndOfStartup
// in either case.
#pragma once

#include <cstdint>

#include "runtime/object/entry_table.h"

// argument: words from the platform; word 0 is the heap region size the object is granted.
void ObjectStartup(void* argument);
// The same with an explicit table (ObjectStartup passes ObjectEntryTable).
void RunObjectStartup(void* argument, ObjectEntry* table);

// Registers the exception frames and runs the static constructors. On the host the C runtime has
// already run every constructor before main(), in init-priority order (see library_static.h), so
// this does nothing.
void InitGlobals();

inline constexpr int32_t kStartupFollowUpCode = 13;
