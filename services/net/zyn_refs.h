// References into the ZYN network toolkit: a module inside a stack, and a toolkit stack object
// found by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "runtime/types.h"

struct zynModuleRef {
  int32_t reference;
  uint32_t module;

  // "[" the reference as an address in hexadecimal "|" the module number in decimal "]".
  std::ostream& Print(std::ostream& os) const;
};
static_assert(sizeof(zynModuleRef) == 8);
static_assert(offsetof(zynModuleRef, module) == 4);

std::ostream& operator<<(std::ostream& os, const zynModuleRef& ref);

struct zynStackRef {
  // Finds the stack object by name; oid is -1 when there is none.
  explicit zynStackRef(const char* name);
  ~zynStackRef() = default;

  OID oid = oNONE_OID;
  int32_t word = 0;
};
static_assert(sizeof(zynStackRef) == 8);
static_assert(offsetof(zynStackRef, word) == 4);
