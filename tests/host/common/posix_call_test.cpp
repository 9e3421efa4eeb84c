#include "host/common/posix_call.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>

namespace {

// A call that fails with `error` for its first `failures` calls, then succeeds.
struct Flaky {
  int failures;
  int error;
  int calls = 0;
  void* Map() {
    ++calls;
    if (calls <= failures) {
      errno = error;
      return MAP_FAILED;
    }
    return this;
  }
};

// A mapping call fails with MAP_FAILED, not -1: an interrupted one is asked again, a success that
// a -1 test would not tell from a failure is kept, and a real failure comes back with its errno.
TEST(PosixCall, RetriesAnInterruptedCallWithItsOwnFailureValue) {
  struct Case {
    int failures;
    int error;
    bool succeeds;
    int calls;
    int errorAfter;
  };
  const Case cases[] = {
      {0, 0, true, 1, 0},
      {3, EINTR, true, 4, EINTR},
      {1, ENOMEM, false, 1, ENOMEM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    Flaky flaky{c.failures, c.error};
    errno = 0;
    void* result = QBX_POSIX_TRY_FAILS_AS(flaky.Map(), MAP_FAILED);
    EXPECT_EQ(result, c.succeeds ? static_cast<void*>(&flaky) : MAP_FAILED);
    EXPECT_EQ(flaky.calls, c.calls);
    EXPECT_EQ(errno, c.errorAfter);
  }
}

// A failed mmap is logged with its place, the call as written (its macros not expanded) and the
// reason; errno survives the log line.
TEST(PosixCall, LogsAFailedMapWithItsPlace) {
  testing::internal::CaptureStderr();
  errno = 0;
  // One line: g++ and clang name a call that spans lines by different lines of it.
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS;
  void* p = QBX_POSIX_CALL_FAILS_AS(mmap(nullptr, 0, PROT_READ, flags, -1, 0), MAP_FAILED);
  const int line = __LINE__ - 1;
  const int error = errno;
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p, MAP_FAILED);
  EXPECT_EQ(error, EINVAL);
  EXPECT_EQ(logged, std::string(__FILE__) + ":" + std::to_string(line) +
                        ": mmap(nullptr, 0, PROT_READ, flags, -1, 0) failed: Invalid argument\n");
}

// The -1 form is unchanged, and a quiet call logs nothing.
TEST(PosixCall, MinusOneIsTheFailureOfTheOneArgumentForm) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(QBX_POSIX_TRY(close(-1)), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(QBX_POSIX_CALL(close(-1)), -1);
  const int line = __LINE__ - 1;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(__FILE__) + ":" + std::to_string(line) +
                ": close(-1) failed: " + std::strerror(EBADF) + "\n");
}

}  // namespace
