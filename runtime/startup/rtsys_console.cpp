/*
 * Turns console reads and writes into kernel traps that carry one parameter block. The text and
 * hex helpers go through rtsysWrite to descriptor 0.
 */
#include "runtime/startup/rtsys_console.h"

#include <cstring>

#include "runtime/kernel/kernel_calls.h"

namespace {
int32_t ConsoleTrap(int32_t call, int32_t descriptor, void* buffer, size_t length) {
  zelko::ConsoleBlock block{descriptor, buffer, length};
  return _Exec(zelko::kTrapSpaceConsole, call, &block);
}
}  // namespace

int32_t rtsysWrite(int32_t descriptor, const void* buffer, size_t length) {
  return ConsoleTrap(zelko::kTrapConsoleWrite, descriptor, const_cast<void*>(buffer), length);
}

int32_t rtsysRead(int32_t descriptor, void* buffer, size_t length) {
  return ConsoleTrap(zelko::kTrapConsoleRead, descriptor, buffer, length);
}

int32_t rtsysPut(const char* text) { return rtsysWrite(0, text, std::strlen(text)); }

void rtsysPutHex(uint32_t value) {
  static const char kDigits[] = "0123456789abcdef";
  char text[8];
  // Takes the highest four bits first and keeps leading zeros, so 0x1a2b prints as 00001a2b; the
  // length is passed on, so no terminator is needed.
  for (int i = 0; i < 8; ++i) text[i] = kDigits[(value >> (28 - 4 * i)) & 0xf];
  rtsysWrite(0, text, sizeof text);
}
