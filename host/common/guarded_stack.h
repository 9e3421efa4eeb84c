// Memory for a stack that code runs on apart from the thread's own (a coroutine's body, a new
// process until its exec), with a guard below it: the guard is mapped without access, so that
// code which runs off the bottom of its stack faults there instead of writing over whatever
// lies below. The tree is built with stack-clash protection where the compiler has it, so a
// frame larger than a page touches each of its pages in turn and cannot step over the guard; the
// guard is made larger than the largest frame that protection leaves unprobed by far.
#pragma once

#include <cstddef>

namespace host {

class GuardedStack {
 public:
  static constexpr size_t kGuardBytes = size_t{64} << 10;

  // `bytes` of stack (rounded up to whole pages) above a guard of kGuardBytes. Pages are taken
  // only as they are used. Ready() says whether the memory could be had.
  explicit GuardedStack(size_t bytes);
  ~GuardedStack();
  GuardedStack(const GuardedStack&) = delete;
  GuardedStack& operator=(const GuardedStack&) = delete;

  bool Ready() const { return mapping_ != nullptr; }
  // The lowest byte of the stack, just above the guard, and the end past its highest byte.
  char* Bottom() const { return mapping_ + kGuardBytes; }
  char* Top() const { return mapping_ + mapped_; }
  size_t Size() const { return mapped_ - kGuardBytes; }

 private:
  char* mapping_ = nullptr;  // the guard first, then the stack
  size_t mapped_ = 0;
};

}  // namespace host
