// A system call made without the C library: it returns the call's result, or -errno, and leaves
// errno alone. A new object process runs on the kernel's own memory until its exec, side by side
// with the kernel, and so shares the kernel thread's errno: everything it calls before its exec is
// made through RawCall, which neither writes errno nor takes a lock. The few functions it runs are
// marked QBX_NEW_PROCESS: the address sanitizer's bookkeeping of their frames would also be the
// kernel thread's.
#pragma once

#include <cstddef>
#include <type_traits>

#define QBX_NEW_PROCESS __attribute__((no_sanitize("address")))

namespace host::kernel {
namespace raw {

QBX_NEW_PROCESS inline long Call6(long nr, long a, long b, long c, long d, long e, long f) {
#if defined(__x86_64__)
  long result;
  register long r10 __asm__("r10") = d;
  register long r8 __asm__("r8") = e;
  register long r9 __asm__("r9") = f;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(nr), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                   : "rcx", "r11", "memory");
  return result;
#elif defined(__aarch64__)
  register long x8 __asm__("x8") = nr;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  register long x4 __asm__("x4") = e;
  register long x5 __asm__("x5") = f;
  __asm__ volatile("svc 0"
                   : "+r"(x0)
                   : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4), "r"(x5)
                   : "memory");
  return x0;
#else
#error "raw system calls are written for x86-64 and AArch64"
#endif
}

template <typename T>
QBX_NEW_PROCESS inline long Word(T value) {
  if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<long>(value);
  } else {
    return static_cast<long>(value);
  }
}

}  // namespace raw

// System call `nr` with up to six arguments (integers or pointers).
template <typename... Arguments>
QBX_NEW_PROCESS inline long RawCall(long nr, Arguments... arguments) {
  static_assert(sizeof...(Arguments) <= 6);
  long words[6] = {raw::Word(arguments)...};
  return raw::Call6(nr, words[0], words[1], words[2], words[3], words[4], words[5]);
}

// The errno of a RawCall's result, or 0 when it succeeded.
QBX_NEW_PROCESS inline int RawError(long result) {
  return result < 0 && result > -4096 ? static_cast<int>(-result) : 0;
}

}  // namespace host::kernel
