// A body on a stack of its own runs in turns with the code that resumes it, keeps its own state
// across switches, and can leave from however deep inside.
#include "host/common/coroutine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstring>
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

}  // namespace
