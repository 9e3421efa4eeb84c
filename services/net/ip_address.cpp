/*
 * Converts between dotted text, four bytes and a single word with the first part in the top byte.
 */
#include "services/net/ip_address.h"

#include <cstdio>
#include <cstring>

namespace {
// Callers of GetAsString must supply at least this many bytes, since all of them are cleared.
constexpr size_t kTextBufferSize = 17;  // "255.255.255.255" and its NUL, with room to spare
}

const IPAddress IP_ADDR_ANY;
const IPAddress IP_ADDR_BROADCAST("255.255.255.255");

IPAddress::IPAddress(const char* text) {
  if (text == nullptr) return;
  uint32_t parts[4] = {0, 0, 0, 0};
  int dots = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9') {
      parts[dots] = parts[dots] * 10 + static_cast<uint32_t>(*p - '0');
    } else if (*p == '.') {
      if (dots == 3) return;  // a fifth part: no address
      ++dots;
    } else {
      break;
    }
  }
  if (dots != 3) return;
  address_ = parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

// Each byte is widened before the shift, because as a promoted int a first part of 128 or more
// would not fit when shifted by 24.
IPAddress::IPAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
    : address_(uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d) {}

char* IPAddress::GetAsString(char* buffer) const {
  std::memset(buffer, 0, kTextBufferSize);
  std::snprintf(buffer, kTextBufferSize, "%u.%u.%u.%u", address_ >> 24, (address_ >> 16) & 0xFF,
                (address_ >> 8) & 0xFF, address_ & 0xFF);
  return buffer;
}

std::ostream& IPAddress::print(std::ostream& os) const {
  return os << "[" << (address_ >> 24) << "." << ((address_ >> 16) & 0xFF) << "."
            << ((address_ >> 8) & 0xFF) << "." << (address_ & 0xFF) << "]";
}

std::ostream& operator<<(std::ostream& os, const IPAddress& address) { return address.print(os); }
