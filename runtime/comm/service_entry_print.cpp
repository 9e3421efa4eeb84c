/*
 * Prints the id through an unsigned cast, so id -1 appears as 0xffffffff, and restores decimal for
 * the selector.
 */
#include "runtime/comm/service_entry_print.h"

#include <ios>

std::ostream& operator<<(std::ostream& out, const OServiceEntry& entry) {
  out << "(OID:";
  auto oid = static_cast<uint32_t>(entry.oid);
  if (oid == 0) {
    out << "0";
  } else {
    out << "0x" << std::hex << oid << std::dec;
  }
  return out << " ,Sel:" << static_cast<uint32_t>(entry.selector) << ")";
}
