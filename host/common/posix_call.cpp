/*
 * Reports a failed call on stderr; callers restore errno afterwards, since fprintf may change it.
 */
#include "host/common/posix_call.h"

namespace host {

void LogPosixFailure(const char* call, const char* file, int line, int error) {
  std::fprintf(stderr, "%s:%d: %s failed: %s\n", file, line, call, std::strerror(error));
}

}  // namespace host
