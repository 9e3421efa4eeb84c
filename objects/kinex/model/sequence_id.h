// Command sequence ids: one unsigned 32-bit counter for every command Kinex creates; the value
// after 0xFFFFFFFF is 0, so the counter wraps without overflow.
#pragma once

#include <cstdint>
#include <ostream>

using SequenceID = uint32_t;

inline constexpr SequenceID kNoSequenceID = 0xFFFFFFFF;  // unset; also "no command finished"

// Prints an id the way the robot's console stream prints a 32-bit address: hexadecimal with the 0x
// prefix (5 -> 0x5, -1 -> 0xffffffff). The stream's own flags are left as they were.
inline void PrintSequenceID(std::ostream& os, SequenceID id) {
  const char* digits = "0123456789abcdef";
  char text[11] = {'0', 'x'};
  int shift = 28;
  while (shift > 0 && ((id >> shift) & 0xF) == 0) shift -= 4;
  int n = 2;
  for (; shift >= 0; shift -= 4) text[n++] = digits[(id >> shift) & 0xF];
  os.write(text, n);
}
