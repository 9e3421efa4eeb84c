// A function that runs on a stack of its own, in turns with the code that resumes it: Resume()
// runs it until it suspends itself (Suspend) or ends; the next Resume() carries on where it
// suspended. Both run on the same thread, one at a time, so nothing between them needs a lock.
//
// The switch between the two stacks saves and restores only what the calling convention asks a
// function to keep (a handful of registers and the floating-point control words); it makes no
// system call. Under AddressSanitizer each switch is announced to the sanitizer, so that it knows
// which stack is in use.
//
// A body that leaves for good from however deep inside (Exit) ends like one that returns. A
// coroutine destroyed while its body is suspended is abandoned where it stands: nothing on its
// stack is destroyed, as nothing is when a process is killed.
//
// A body that breaks the rules of its stack ends there, as a process that crashed, while the code
// that resumed it goes on: an exception that leaves the body, or a Resume() of a coroutine whose
// body runs (the body's own, from inside), ends the body that did it; Crash() then says why. A
// body that runs off the bottom of its stack meets the guard below it (guarded_stack.h) and
// faults there rather than writing over memory that is not its own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "host/common/guarded_stack.h"

namespace host {

class Coroutine {
 public:
  // Makes the stack; nothing runs before the first Resume(). Ready() says whether the stack
  // could be had.
  explicit Coroutine(std::function<void()> body, size_t stackBytes = kDefaultStackBytes);
  ~Coroutine();
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;

  // A process's main stack holds 8 MiB; the body gets as much (pages are taken only as used).
  static constexpr size_t kDefaultStackBytes = size_t{8} << 20;

  bool Ready() const { return stack_.Ready(); }
  // Runs the body until it suspends or ends. False when it had ended already (or has no stack).
  // Called from inside a body for a coroutine whose body runs, it ends the calling body as
  // crashed instead and does not return.
  bool Resume();
  bool Finished() const { return finished_; }
  // Why the body was ended as crashed; empty while it runs or when it returned or left by Exit.
  const std::string& Crash() const { return crash_; }

  // From inside the body: back to the code that resumed it, until the next Resume().
  static void Suspend();
  // From inside the body: ends it here, as if it had returned; the stack is left as it stands.
  [[noreturn]] static void Exit();
  // The coroutine whose body runs now; null outside every body.
  static Coroutine* Current();

 private:
  static void Run(void* self);
  void RunBody() noexcept;
  [[noreturn]] void End();
  void SwitchIn();
  void SwitchOut(bool last);

  std::function<void()> body_;
  GuardedStack stack_;
  bool running_ = false;  // between its SwitchIn and the switch back out of the body
  std::string crash_;
  void* ownPointer_ = nullptr;     // the body's saved stack pointer while it is suspended
  void* callerPointer_ = nullptr;  // the resumer's while the body runs
  bool finished_ = false;
  Coroutine* outer_ = nullptr;  // the coroutine that resumed this one, if any
  // What the sanitizer needs to hear of each switch (unused without it).
  [[maybe_unused]] void* fakeStack_ = nullptr;
  [[maybe_unused]] const void* callerBottom_ = nullptr;
  [[maybe_unused]] size_t callerSize_ = 0;
};

}  // namespace host
