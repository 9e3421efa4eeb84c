// An invariant of an object's own state, checked in every build: where the code relies on what
// its own tables say (a joint index from the engine's joint list), a broken one is a fault of the
// object itself. It is not answered with a status (that is for what another object or the
// platform sends) but stops the object's program at once, with the file, the line and the
// condition on the standard error, as the host's own invariants do.
#pragma once

[[noreturn]] void ObjectDemandFailed(const char* file, int line, const char* condition);

#define QBX_OBJECT_DEMAND(condition)                                        \
  do {                                                                      \
    if (!(condition)) ::ObjectDemandFailed(__FILE__, __LINE__, #condition); \
  } while (false)
