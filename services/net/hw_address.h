// HWAddress: a hardware address. Type 1 is a MAC address of 6 bytes; any other type is kept as
// type 0 with no bytes. At most the 6 bytes of storage are ever copied or printed, whatever the
// length field says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

enum HWAddressType : int32_t {
  HWAddressUnknown = 0,
  HWAddressMAC = 1,
};

inline constexpr uint32_t kHWAddressMaxLength = 6;

struct HWAddress {
  HWAddress() = default;
  HWAddress(HWAddressType addressType, const uint8_t* bytes);
  HWAddress(const HWAddress& other) { *this = other; }
  // Copies the type and the length, then that many bytes; a length above the 6 bytes of storage
  // is clamped to 6.
  HWAddress& operator=(const HWAddress& other);

  // "MAC" or "UNKNOWN", then "[" the bytes as numbers in the stream's current base, separated
  // by ":", "]".
  std::ostream& print(std::ostream& os) const;

  HWAddressType type = HWAddressUnknown;
  uint32_t length = 0;
  uint8_t address[kHWAddressMaxLength] = {};
  uint8_t pad[2] = {};
};
static_assert(sizeof(HWAddress) == 16);
static_assert(offsetof(HWAddress, length) == 4);
static_assert(offsetof(HWAddress, address) == 8);
static_assert(offsetof(HWAddress, pad) == 14);

std::ostream& operator<<(std::ostream& os, const HWAddress& address);
