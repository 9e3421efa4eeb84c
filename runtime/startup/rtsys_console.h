// Console calls of the start-up library: every line an object prints goes through rtsysWrite,
// which the kernel keeps per object.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// Console write and read (traps 16/4 and 16/5); the trap's own result is returned.
int32_t rtsysWrite(int32_t descriptor, const void* buffer, size_t length);
int32_t rtsysRead(int32_t descriptor, void* buffer, size_t length);
// rtsysWrite(0, text, strlen(text)).
int32_t rtsysPut(const char* text);
// Eight lower-case hexadecimal digits, most significant first, no prefix, no line break.
void rtsysPutHex(uint32_t value);
}
