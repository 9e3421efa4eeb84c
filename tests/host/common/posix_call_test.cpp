#include "host/common/posix_call.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <string>
#include <string_view>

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

// A descriptor whose calls are interrupted `interruptions` times, then end with `error` (0: a
// success).
struct Interruptible {
  int interruptions;
  int error;
  int calls = 0;
  int Answer() {
    ++calls;
    if (calls <= interruptions || error != 0) {
      errno = calls <= interruptions ? EINTR : error;
      return -1;
    }
    return 0;
  }
};

// Calls named as the C library's, so that the wrapper takes them for those.
namespace fake {
int close(Interruptible& d) { return d.Answer(); }
int closedir(Interruptible& d) { return d.Answer(); }
int fsync(Interruptible& d) { return d.Answer(); }
}  // namespace fake

int Close(Interruptible& d) { return QBX_POSIX_CALL(fake::close(d)); }
constexpr int kCloseLine = __LINE__ - 1;
int Closedir(Interruptible& d) { return QBX_POSIX_CALL(fake::closedir(d)); }
int Fsync(Interruptible& d) { return QBX_POSIX_CALL(fake::fsync(d)); }

// An interrupted close has already released its descriptor, which another thread may be given
// before a second close: close and closedir run once, their EINTR a success that is not logged;
// their other failures are failures, and every other call is still asked again.
TEST(PosixCall, NeverAsksAnInterruptedCloseAgain) {
  struct Case {
    const char* name;
    int (*call)(Interruptible&);
    int interruptions;
    int error;
    int calls;
    int result;
    bool logged;
  };
  const Case cases[] = {
      {"close", Close, 0, 0, 1, 0, false},
      {"close interrupted", Close, 1, 0, 1, 0, false},
      {"close interrupted twice", Close, 2, 0, 1, 0, false},
      {"close of a bad descriptor", Close, 0, EBADF, 1, -1, true},
      {"closedir interrupted", Closedir, 1, 0, 1, 0, false},
      {"fsync interrupted", Fsync, 2, 0, 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Interruptible d{c.interruptions, c.error};
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(d), c.result);
    const int error = errno;
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.calls, c.calls);
    if (c.result == -1) {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(logged, c.logged ? std::string(__FILE__) + ":" + std::to_string(kCloseLine) +
                                     ": fake::close(d) failed: " + std::strerror(EBADF) + "\n"
                               : "");
  }
}

// The call is known by its name as written, whatever scope qualifies it: a name that only begins
// with "close" is another call.
TEST(PosixCall, KnowsACloseByItsName) {
  struct Case {
    std::string_view call;
    bool releases;
  };
  const Case cases[] = {
      {"close(fd)", true},
      {"::close(it->second.fd)", true},
      {"close (static_cast<int>(fd))", true},
      {"::closedir(dir)", true},
      {"close_range(3, ~0U, 0)", false},
      {"fclose(f)", false},
      {"closefrom(3)", false},
      {"recvmsg(fd, &message, 0)", false},
      {"mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ReleasesEvenWhenInterrupted(c.call), c.releases) << c.call;
  }
}

}  // namespace
