// Counts the heap allocations (every form of operator new) that the code under test makes on this
// thread while a guard is armed, so that a test can show a per-frame path allocating nothing. The
// fake kernel's own bookkeeping (recording what was sent) is not counted: the robot's kernel keeps
// no such records. Link qbx_allocation_guard, which replaces the global operator new.
#pragma once

namespace qbxtest {

class AllocationGuard {
 public:
  AllocationGuard();
  ~AllocationGuard();
  AllocationGuard(const AllocationGuard&) = delete;
  AllocationGuard& operator=(const AllocationGuard&) = delete;

  // Allocations made since the guard was armed; a guard armed inside it takes those of its own
  // scope.
  [[nodiscard]] long Count() const { return count_; }

 private:
  long count_ = 0;
  long* outer_;
};

// The allocations that `f()` makes.
template <class F>
long AllocationsOf(F&& f) {
  const AllocationGuard guard;
  f();
  return guard.Count();
}

// Holds the count while the fake kernel records a call (tests/support/fake_kernel.cpp).
class AllocationPause {
 public:
  AllocationPause();
  ~AllocationPause();
  AllocationPause(const AllocationPause&) = delete;
  AllocationPause& operator=(const AllocationPause&) = delete;
};

}  // namespace qbxtest
