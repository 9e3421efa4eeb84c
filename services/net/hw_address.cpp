/*
 * Copies and prints hardware addresses, passing the length through StoredLength wherever a stored
 * one is used so that the 6-byte array is not overrun.
 */
#include "services/net/hw_address.h"

#include <algorithm>
#include <cstring>

namespace {
uint32_t StoredLength(uint32_t length) { return std::min(length, kHWAddressMaxLength); }
}  // namespace

HWAddress::HWAddress(HWAddressType addressType, const uint8_t* bytes) {
  // Returning here leaves the member defaults: unknown type, length 0, zero bytes.
  if (addressType != HWAddressMAC || bytes == nullptr) return;
  type = HWAddressMAC;
  length = kHWAddressMaxLength;
  std::memcpy(address, bytes, kHWAddressMaxLength);
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): memmove copies an address onto itself whole.
HWAddress& HWAddress::operator=(const HWAddress& other) {
  type = other.type;
  length = StoredLength(other.length);
  // Bytes beyond the copied length keep their old values; print stops at length and does not show
  // them.
  std::memmove(address, other.address, length);
  return *this;
}

std::ostream& HWAddress::print(std::ostream& os) const {
  os << (type == HWAddressMAC ? "MAC" : "UNKNOWN") << "[";
  for (uint32_t i = 0; i < StoredLength(length); ++i) {
    if (i > 0) os << ":";
    // Without the cast a uint8_t would print as a character.
    os << static_cast<unsigned>(address[i]);
  }
  return os << "]";
}

std::ostream& operator<<(std::ostream& os, const HWAddress& address) { return address.print(os); }
