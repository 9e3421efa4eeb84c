// IPAddress: an IPv4 address a.b.c.d held as one unsigned 32-bit word, a in the most significant
// byte, with its dotted text forms.
#pragma once

#include <cstdint>
#include <ostream>

class IPAddress {
 public:
  IPAddress() = default;
  // Reads "a.b.c.d": digits build the current part, a '.' moves to the next, any other character
  // (or the end of the text) ends the reading. With exactly three dots read the parts are combined
  // by shifting and or-ing, without a range test; otherwise (also for a null text or a fourth dot)
  // the address is 0.
  explicit IPAddress(const char* text);
  IPAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

  uint32_t Address() const { return address_; }

  // Clears 17 bytes of buffer and writes "a.b.c.d" in decimal; returns buffer.
  char* GetAsString(char* buffer) const;
  // "[a.b.c.d]", each part an unsigned number in the stream's current base.
  std::ostream& print(std::ostream& os) const;

 private:
  uint32_t address_ = 0;
};

std::ostream& operator<<(std::ostream& os, const IPAddress& address);

extern const IPAddress IP_ADDR_ANY;        // 0.0.0.0
extern const IPAddress IP_ADDR_BROADCAST;  // 255.255.255.255
