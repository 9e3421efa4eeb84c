// Console input as the C library's read() sees it: a whole line (up to 256 characters, line feed
// included) is read and edited first, then handed out one character per call.
#pragma once

#include <cstdint>

class ConsoleLine {
 public:
  static constexpr int32_t kCapacity = 256;

  // Delivers the next character into *out and returns 1, or returns 0 when the line read is empty
  // (end of input).
  int32_t ReadChar(char* out);

 private:
  void ReadLine();

  char line_[kCapacity] = {};
  int32_t position_ = 0;
  int32_t length_ = 0;
};

// The program's console line, used by read() on descriptors 0-2.
ConsoleLine& TheConsoleLine();
