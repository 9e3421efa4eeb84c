// One wrapper for every POSIX call of the host platform: retries on EINTR, keeps errno, and logs
// the failing call with its file and line so that a broken pipe or a failed mmap is never silent.
// close and closedir are never asked again: on Linux an interrupted close has already released the
// descriptor (and closedir its stream), and a second close could release a descriptor another
// thread has been given since. Their EINTR counts as done.
//
//   QBX_POSIX_CALL(close(fd))                          a call that fails with -1
//   QBX_POSIX_CALL_FAILS_AS(mmap(...), MAP_FAILED)     a call with a failure value of its own
//
// Where the C library's locks may be held (a new process before its exec, a signal handler) only
// QBX_POSIX_TRY is used: the log line of QBX_POSIX_CALL goes through stdio.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace host {

void LogPosixFailure(const char* call, const char* file, int line, int error);

// Whether a call, as written, releases what it is given whatever its outcome: its name (the text
// before the first parenthesis, after the last "::") is close or closedir.
constexpr bool ReleasesEvenWhenInterrupted(std::string_view call) {
  std::string_view name = call.substr(0, call.find('('));
  const size_t scope = name.rfind("::");
  if (scope != std::string_view::npos) name.remove_prefix(scope + 2);
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name == "close" || name == "closedir";
}

// Runs f until it does not fail with EINTR; a call that releases even when interrupted runs once,
// and its EINTR is a success (0). A result equal to `failure` is a failure; when `quiet` is false
// it is logged. errno is that of the failure.
template <bool kRunsOnce, typename F, typename Failure>
auto PosixCall(F f, Failure failure, const char* call, const char* file, int line, bool quiet) {
  decltype(f()) result;
  do {
    result = f();
    if (kRunsOnce && result == failure && errno == EINTR) return decltype(result){0};
  } while (result == failure && errno == EINTR);
  if (result == failure && !quiet) {
    int error = errno;
    LogPosixFailure(call, file, line, error);
    errno = error;
  }
  return result;
}

}  // namespace host

// Each form names the call as written: the text is taken here, before its macros are expanded.
#define QBX_POSIX_CALL_AS_(expr, text, failure, quiet)                                            \
  ::host::PosixCall<::host::ReleasesEvenWhenInterrupted(text)>([&] { return (expr); }, (failure), \
                                                               text, __FILE__, __LINE__, quiet)

// Logs a failure on stderr.
#define QBX_POSIX_CALL(expr) QBX_POSIX_CALL_AS_(expr, #expr, -1, false)
#define QBX_POSIX_CALL_FAILS_AS(expr, failure) QBX_POSIX_CALL_AS_(expr, #expr, failure, false)
// For calls whose failure is an expected outcome (a peer that has gone away, a file a client names
// that is not there); not logged.
#define QBX_POSIX_TRY(expr) QBX_POSIX_CALL_AS_(expr, #expr, -1, true)
#define QBX_POSIX_TRY_FAILS_AS(expr, failure) QBX_POSIX_CALL_AS_(expr, #expr, failure, true)
