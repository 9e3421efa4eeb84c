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
#pragma once

#include <cstddef>
#include <functional>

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

  bool Ready() const { return stack_ != nullptr; }
  // Runs the body until it suspends or ends. False when it had ended already (or has no stack).
  bool Resume();
  bool Finished() const { return finished_; }

  // From inside the body: back to the code that resumed it, until the next Resume().
  static void Suspend();
  // From inside the body: ends it here, as if it had returned; the stack is left as it stands.
  [[noreturn]] static void Exit();
  // The coroutine whose body runs now; null outside every body.
  static Coroutine* Current();

 private:
  static void Run(void* self);
  void SwitchIn();
  void SwitchOut(bool last);

  std::function<void()> body_;
  void* stack_ = nullptr;  // the mapping, a guard page first
  size_t mapped_ = 0;
  size_t guard_ = 0;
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
