/*
 * Prints a failed condition with its place to standard error, then aborts the process.
 */
#include "host/common/demand.h"

#include <cstdio>
#include <cstdlib>

namespace host {

void DemandFailed(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace host
