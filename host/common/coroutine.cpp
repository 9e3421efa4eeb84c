#include "host/common/coroutine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>

#include "host/common/address_sanitizer.h"

#if QBX_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

#if !defined(__x86_64__)
#error "the coroutine's stack switch is written for x86-64"
#endif

// qbx_switch_stack(save, next): pushes the callee-saved registers and the floating-point control
// words on the current stack, stores the stack pointer in *save, takes `next` as the stack
// pointer and pops the same from there. A new stack is laid out so that the pops start
// qbx_coroutine_entry with the body's function in r13 and its argument in r12. The entry marks
// the return address undefined, so that an unwinder stops at the bottom of the body's stack.
extern "C" void qbx_switch_stack(void** save, void* next);
extern "C" void qbx_coroutine_entry();
asm(R"(
  .text
  .p2align 4
  .globl qbx_switch_stack
  .hidden qbx_switch_stack
  .type qbx_switch_stack, @function
qbx_switch_stack:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .size qbx_switch_stack, .-qbx_switch_stack

  .p2align 4
  .globl qbx_coroutine_entry
  .hidden qbx_coroutine_entry
  .type qbx_coroutine_entry, @function
qbx_coroutine_entry:
  .cfi_startproc
  .cfi_undefined rip
  movq %r12, %rdi
  callq *%r13
  ud2
  .cfi_endproc
  .size qbx_coroutine_entry, .-qbx_coroutine_entry
)");

namespace host {
namespace {

Coroutine* current = nullptr;

// The initial frame that qbx_switch_stack pops: control words, r15, r14, r13, r12, rbx, rbp and
// the return address.
struct InitialFrame {
  uint32_t mxcsr;
  uint16_t fpuControl;
  uint16_t pad;
  uint64_t r15, r14, r13, r12, rbx, rbp;
  void (*returnAddress)();
};
static_assert(sizeof(InitialFrame) == 64);

}  // namespace

Coroutine::Coroutine(std::function<void()> body, size_t stackBytes)
    : body_(std::move(body)), stack_(stackBytes) {
  if (!stack_.Ready()) return;
  // The stack pointer after the entry's return address is popped must be 16-byte aligned, so
  // that the call of the body sees the alignment every function expects.
  auto top = reinterpret_cast<uintptr_t>(stack_.Top()) & ~uintptr_t{15};
  auto* frame = reinterpret_cast<InitialFrame*>(top - 16 - sizeof(InitialFrame));
  *frame = InitialFrame{};
  asm volatile("stmxcsr %0" : "=m"(frame->mxcsr));
  asm volatile("fnstcw %0" : "=m"(frame->fpuControl));
  frame->r12 = reinterpret_cast<uintptr_t>(this);
  frame->r13 = reinterpret_cast<uintptr_t>(&Coroutine::Run);
  frame->returnAddress = &qbx_coroutine_entry;
  ownPointer_ = frame;
}

Coroutine::~Coroutine() = default;

Coroutine* Coroutine::Current() { return current; }

bool Coroutine::Resume() {
  if (running_) {
    // Its saved stack pointers are in use: a switch now would overwrite the way back out.
    Coroutine* caller = current;
    caller->crash_ =
        caller == this ? "the body resumed itself" : "the body resumed a coroutine whose body runs";
    caller->End();
  }
  if (!Ready() || finished_) return false;
  SwitchIn();
  return true;
}

void Coroutine::Suspend() {
  Coroutine* self = current;
  if (self == nullptr) return;
  self->SwitchOut(false);
}

void Coroutine::Exit() {
  Coroutine* self = current;
  if (self == nullptr) {
    std::fprintf(stderr, "Coroutine::Exit outside of a coroutine\n");
    std::abort();
  }
  self->End();
}

void Coroutine::End() {
  finished_ = true;
  SwitchOut(true);
  __builtin_unreachable();  // a finished body is never resumed
}

void Coroutine::Run(void* self) {
  auto* c = static_cast<Coroutine*>(self);
#if QBX_ADDRESS_SANITIZER
  __sanitizer_finish_switch_fiber(nullptr, &c->callerBottom_, &c->callerSize_);
#endif
  c->RunBody();
  c->End();
}

// An exception that would leave the body has nowhere to go below it: the bottom of its stack
// ends every unwinding. It is taken here, once the body's frames are unwound, and the body ends.
void Coroutine::RunBody() noexcept {
  try {
    body_();
  } catch (const std::exception& e) {
    crash_ = std::string("an exception left the body: ") + e.what();
  } catch (...) {
    crash_ = "an exception left the body";
  }
}

void Coroutine::SwitchIn() {
  outer_ = current;
  current = this;
  running_ = true;
#if QBX_ADDRESS_SANITIZER
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, stack_.Bottom(), stack_.Size());
  qbx_switch_stack(&callerPointer_, ownPointer_);
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#else
  qbx_switch_stack(&callerPointer_, ownPointer_);
#endif
  running_ = false;
  current = outer_;
}

void Coroutine::SwitchOut(bool last) {
#if QBX_ADDRESS_SANITIZER
  __sanitizer_start_switch_fiber(last ? nullptr : &fakeStack_, callerBottom_, callerSize_);
  qbx_switch_stack(&ownPointer_, callerPointer_);
  __sanitizer_finish_switch_fiber(fakeStack_, &callerBottom_, &callerSize_);
#else
  (void)last;
  qbx_switch_stack(&ownPointer_, callerPointer_);
#endif
}

}  // namespace host
