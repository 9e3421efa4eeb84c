/*
 * Reports a broken invariant on standard error, then aborts, flushing first because abort need not
 * flush.
 */
#include "runtime/demand.h"

#include <cstdio>
#include <cstdlib>

void ObjectDemandFailed(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}
