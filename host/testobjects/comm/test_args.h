// Arguments of the communication test objects: "name:value" words of the boot description.
#pragma once

#include <cstdlib>
#include <string>

#include "host/loader/loader.h"

namespace host::testobjects::comm {

// The value of "name:value", or fallback when the argument is absent.
inline long Arg(const std::string& name, long fallback) {
  for (const std::string& a : host::loader::ProgramArguments()) {
    if (a.rfind(name + ":", 0) == 0) return std::strtol(a.c_str() + name.size() + 1, nullptr, 0);
  }
  return fallback;
}

inline bool Flag(const std::string& name) {
  for (const std::string& a : host::loader::ProgramArguments()) {
    if (a == name) return true;
  }
  return false;
}

// A timer on one of the object's selectors, after a delay in virtual microseconds.
inline void WakeAfter(uint64_t delayUs, int32_t selector) {
  uint64_t now = 0;
  // The loader answers the clock itself: it cannot fail within an invocation.
  (void)HostNow(&now);
  // On a selector of its own only a kernel at its limit of timers refuses, and it logs that.
  (void)HostSetTimer(now + delayUs, selector);
}

}  // namespace host::testobjects::comm
