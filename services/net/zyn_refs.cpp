/*
 * Prints module references and resolves stack object names to OIDs through the kernel's Find.
 */
#include "services/net/zyn_refs.h"

#include "runtime/kernel/kernel_calls.h"

std::ostream& zynModuleRef::Print(std::ostream& os) const {
  // Restored below, so the caller's stream keeps its own number base.
  std::ios_base::fmtflags flags = os.flags();
  os << "[0x" << std::hex << static_cast<uint32_t>(reference) << "|" << std::dec << module << "]";
  os.flags(flags);
  return os;
}

std::ostream& operator<<(std::ostream& os, const zynModuleRef& ref) { return ref.Print(os); }

zynStackRef::zynStackRef(const char* name) {
  OServiceEntry found;
  if (name != nullptr && Find(name, &found) == oSUCCESS) oid = found.oid;
}
