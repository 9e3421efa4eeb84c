// One wrapper for every POSIX call of the host platform: retries on EINTR, keeps errno, and logs
// the failing call with its file and line so that a broken pipe or a failed mmap is never silent.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

void LogPosixFailure(const char* call, const char* file, int line, int error);

// Runs f until it does not fail with EINTR. A result of -1 is a failure; when `quiet` is false it
// is logged. errno is that of the failure.
template <typename F>
auto PosixCall(F f, const char* call, const char* file, int line, bool quiet) {
  decltype(f()) result;
  do {
    result = f();
  } while (result == -1 && errno == EINTR);
  if (result == -1 && !quiet) {
    int error = errno;
    LogPosixFailure(call, file, line, error);
    errno = error;
  }
  return result;
}

}  // namespace host

// Logs a failure on stderr.
#define QBX_POSIX_CALL(expr) \
  ::host::PosixCall([&] { return (expr); }, #expr, __FILE__, __LINE__, false)
// For calls whose failure is an expected outcome (a peer that has gone away); not logged.
#define QBX_POSIX_TRY(expr) \
  ::host::PosixCall([&] { return (expr); }, #expr, __FILE__, __LINE__, true)
