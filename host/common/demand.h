// An invariant of the host's own state, checked in every build: where the code relies on a lookup
// or a state that nothing outside can break, a broken one is a fault of the host itself. It is
// not reported as a refusal (that is for what a peer sends) but stops the process at once, with
// the file, the line and the condition on the standard error, before wrong state spreads.
#pragma once

namespace host {

[[noreturn]] void DemandFailed(const char* file, int line, const char* condition);

}  // namespace host

#define QBX_DEMAND(condition)                                               \
  do {                                                                      \
    if (!(condition)) ::host::DemandFailed(__FILE__, __LINE__, #condition); \
  } while (false)
