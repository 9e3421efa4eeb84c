// A body on a stack of its own runs in turns with the code that resumes it, keeps its own state
// across switches, and can leave from however deep inside.
#include "host/common/coroutine.h"
#include "tests/support/sanitizers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Jumps out of `depth` nested calls (through a pointer, so that the calls stay calls).
void JumpFrom(int depth, std::jmp_buf& jump);
void (*volatile jumpFrom)(int, std::jmp_buf&) = &JumpFrom;
void JumpFrom(int depth, std::jmp_buf& jump) {
  if (depth > 0) return jumpFrom(depth - 1, jump);
  std::longjmp(jump, 1);
}

TEST(Coroutine, BodyAndResumerTakeTurnsUntilTheBodyReturns) {
  std::vector<std::string> steps;
  host::Coroutine c([&] {
    for (int i = 0; i < 3; ++i) {
      steps.push_back("body " + std::to_string(i));
      EXPECT_EQ(host::Coroutine::Current(), &c);
      host::Coroutine::Suspend();
    }
    steps.push_back("body returns");
  });
  ASSERT_TRUE(c.Ready());
  EXPECT_EQ(host::Coroutine::Current(), nullptr);
  for (int i = 0; i < 4; ++i) {
    steps.push_back("resume " + std::to_string(i));
    EXPECT_TRUE(c.Resume());
  }
  EXPECT_TRUE(c.Finished());
  EXPECT_FALSE(c.Resume());
  EXPECT_EQ(host::Coroutine::Current(), nullptr);
  EXPECT_EQ(steps, (std::vector<std::string>{"resume 0", "body 0", "resume 1", "body 1", "resume 2",
                                             "body 2", "resume 3", "body returns"}));
}

// The loader ends an invocation with a longjmp to its dispatch loop and leaves for good from deep
// inside; the robot's libraries throw and catch within a call. All of it stays on the body's stack.
TEST(Coroutine, JumpsExceptionsAndExitFromDeepInsideStayWithinTheBody) {
  std::vector<std::string> steps;
  std::jmp_buf jump;
  host::Coroutine c([&] {
    if (setjmp(jump) == 0) JumpFrom(20, jump);
    steps.push_back("jumped");
    try {
      throw std::runtime_error("thrown");
    } catch (const std::exception& e) {
      steps.push_back(e.what());
    }
    host::Coroutine::Suspend();
    host::Coroutine::Exit();
    steps.push_back("never");
  });
  c.Resume();
  EXPECT_EQ(steps, (std::vector<std::string>{"jumped", "thrown"}));
  EXPECT_FALSE(c.Finished());
  c.Resume();
  EXPECT_TRUE(c.Finished());
  EXPECT_EQ(steps.size(), 2u);
}

// The stack holds as much as a process's main stack would need of it, and floating-point work on
// either side keeps its values across the switches.
TEST(Coroutine, BodyHasARoomyStackAndKeepsItsValuesAcrossSwitches) {
  double sum = 0;
  host::Coroutine c([&] {
    char big[1 << 20];
    std::memset(big, 1, sizeof big);
    double x = 0.5;
    host::Coroutine::Suspend();
    for (char b : big) x += b;
    sum = std::sqrt(x);
  });
  c.Resume();
  const double mine = std::sqrt(2.0);
  c.Resume();
  EXPECT_EQ(mine, std::sqrt(2.0));
  EXPECT_EQ(sum, std::sqrt(0.5 + (1 << 20)));
}

// A body abandoned while suspended is not run again: nothing on its stack is destroyed.
TEST(Coroutine, DestroyedWhileSuspendedTheBodyIsAbandonedWhereItStands) {
  struct Mark {
    bool* destroyed;
    ~Mark() { *destroyed = true; }
  };
  bool destroyed = false;
  bool resumed = false;
  {
    host::Coroutine c([&] {
      Mark mark{&destroyed};
      host::Coroutine::Suspend();
      resumed = true;
    });
    c.Resume();
  }
  EXPECT_FALSE(destroyed);
  EXPECT_FALSE(resumed);
}

// ---- a body that breaks the rules of its stack ----

struct CrashCase {
  const char* name;
  void (*body)();
  const char* crash;
};
void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

void ThrowsAStandardException() { throw std::runtime_error("boom"); }
void ThrowsSomethingElse() { throw 42; }
void ResumesItself() { host::Coroutine::Current()->Resume(); }

const CrashCase kCrashCases[] = {
    {"StandardException", &ThrowsAStandardException, "an exception left the body: boom"},
    {"OtherException", &ThrowsSomethingElse, "an exception left the body"},
    {"ResumeOfItself", &ResumesItself, "the body resumed itself"},
};

class CoroutineCrash : public ::testing::TestWithParam<CrashCase> {};

// The body ends where it broke the rule; the code that resumed it goes on, sees it finished and
// why, and a coroutine made afterwards runs as any does. The body's frames are unwound by an
// exception, and nothing after the fault runs.
TEST_P(CoroutineCrash, EndsTheBodyAndTheResumerGoesOn) {
  struct Mark {
    std::vector<std::string>* steps;
    ~Mark() { steps->push_back("unwound"); }
  };
  std::vector<std::string> steps;
  host::Coroutine c([&] {
    Mark mark{&steps};
    steps.push_back("runs");
    GetParam().body();
    steps.push_back("went on");
  });
  EXPECT_EQ(c.Crash(), "");
  EXPECT_TRUE(c.Resume());
  EXPECT_TRUE(c.Finished());
  EXPECT_EQ(c.Crash(), GetParam().crash);
  const bool thrown = std::string(GetParam().name).find("Exception") != std::string::npos;
  EXPECT_EQ(steps, thrown ? (std::vector<std::string>{"runs", "unwound"})
                          : (std::vector<std::string>{"runs"}));
  EXPECT_EQ(host::Coroutine::Current(), nullptr);
  EXPECT_FALSE(c.Resume());
  int after = 0;
  host::Coroutine next([&] { after = 1; });
  EXPECT_TRUE(next.Resume());
  EXPECT_EQ(after, 1);
  EXPECT_EQ(next.Crash(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, CoroutineCrash, ::testing::ValuesIn(kCrashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A body inside another body that resumes the outer one is the one ended; the outer body carries
// on from its Resume() of the inner one and ends as it would.
TEST(Coroutine, AnInnerBodyThatResumesItsResumerIsEndedAndTheOuterGoesOn) {
  std::vector<std::string> steps;
  host::Coroutine* outerSelf = nullptr;
  host::Coroutine inner([&] {
    steps.push_back("inner runs");
    outerSelf->Resume();
    steps.push_back("inner went on");
  });
  host::Coroutine outer([&] {
    steps.push_back("outer runs");
    EXPECT_TRUE(inner.Resume());
    EXPECT_EQ(host::Coroutine::Current(), outerSelf);
    steps.push_back("outer goes on");
  });
  outerSelf = &outer;
  EXPECT_TRUE(outer.Resume());
  EXPECT_EQ(steps, (std::vector<std::string>{"outer runs", "inner runs", "outer goes on"}));
  EXPECT_EQ(inner.Crash(), "the body resumed a coroutine whose body runs");
  EXPECT_TRUE(outer.Finished());
  EXPECT_EQ(outer.Crash(), "");
}

// The mapping that holds the address in /proc/self/maps and the one just below it.
struct Neighbours {
  uintptr_t start = 0;           // of the mapping that holds the address
  uintptr_t belowStart = 0;      // of the mapping that ends where it starts, 0 when none does
  std::string belowPermissions;  // "---p" for a guard
};

Neighbours MappingsAround(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  Neighbours found;
  uintptr_t lastStart = 0;
  uintptr_t lastEnd = 0;
  std::string lastPermissions;
  for (std::string line; std::getline(maps, line);) {
    uintptr_t start = 0;
    uintptr_t end = 0;
    char permissions[5] = {};
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, permissions) != 3)
      continue;
    if (start <= address && address < end) {
      found.start = start;
      if (lastEnd == start) {
        found.belowStart = lastStart;
        found.belowPermissions = lastPermissions;
      }
      break;
    }
    lastStart = start;
    lastEnd = end;
    lastPermissions = permissions;
  }
  return found;
}

// Below the body's stack lies a guard of at least 64 KiB that can be neither read nor written.
TEST(Coroutine, BelowTheStackLiesAGuardOfAtLeast64KiB) {
  Neighbours seen;
  host::Coroutine c([&] {
    volatile char local = 0;
    seen = MappingsAround(reinterpret_cast<uintptr_t>(&local));
  });
  ASSERT_TRUE(c.Resume());
  ASSERT_NE(seen.start, 0u);
  EXPECT_EQ(seen.belowPermissions, "---p");
  EXPECT_GE(seen.start - seen.belowStart, uintptr_t{64} << 10);
}

constexpr size_t kSmallStack = size_t{64} << 10;
constexpr size_t kLargeFrame = size_t{160} << 10;

// Writes the lowest byte of a frame larger than the stack and the guard together: unprobed, the
// write lands below the guard.
__attribute__((noinline)) void WriteAtTheBottomOfALargeFrame() {
  volatile char frame[kLargeFrame];
  frame[0] = 1;
  asm volatile("" : : "r"(frame) : "memory");  // the frame is used: it stays
}

// Opens writable memory just below the guard of the running body's stack, where a large frame's
// lowest byte lands, so that a write there would go on without a fault.
void OpenMemoryBelowTheGuard() {
  volatile char local = 0;
  const Neighbours seen = MappingsAround(reinterpret_cast<uintptr_t>(&local));
  const uintptr_t below = seen.belowStart - (size_t{64} << 10);
  void* p = mmap(reinterpret_cast<void*>(below), size_t{64} << 10, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED) std::fprintf(stderr, "no memory below the guard: %s\n", strerror(errno));
}

// A frame far larger than a page at the bottom of the stack does not step over the guard: its
// pages are touched from the top down, and the first one in the guard faults, even where memory
// that could be written lies below the guard.
TEST(CoroutineDeathTest, ALargeFrameAtTheBottomOfTheStackFaultsInTheGuard) {
  auto run = [] {
    host::Coroutine c(
        [] {
          OpenMemoryBelowTheGuard();
          WriteAtTheBottomOfALargeFrame();
        },
        kSmallStack);
    c.Resume();
    std::fprintf(stderr, "wrote below the guard\n");
    std::exit(0);
  };
  if (qbxtest::kAddressSanitizer) {
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "AddressSanitizer: (stack-overflow|SEGV)");
  } else {
    EXPECT_EXIT(run(), ::testing::KilledBySignal(SIGSEGV), "");
  }
}

}  // namespace
