/*
 * Builds a stdio stream over a system-call layer descriptor with glibc's fopencookie. rtsys_fopen
 * opens the descriptor, and the stream then reaches it through the four Cookie functions.
 */
#include "services/libc/stdio.h"

#include <cstdint>
#include <cstring>

#include "services/libc/syscalls.h"

namespace {

// The cookie is the descriptor number itself cast to a pointer, so there is no memory behind it to
// free.
int Descriptor(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
  // The cap keeps the size within int; a shorter read is legal for a stream.
  int n = rtsys_read(Descriptor(cookie), buffer,
                     static_cast<int>(size > 0x40000000 ? 0x40000000 : size));
  return n < 0 ? -1 : n;
}

// fopencookie wants 0 for a failed write, never a negative number.
ssize_t CookieWrite(void* cookie, const char* buffer, size_t size) {
  int n = rtsys_write(Descriptor(cookie), buffer,
                      static_cast<int>(size > 0x40000000 ? 0x40000000 : size));
  return n < 0 ? 0 : n;  // a short write makes the stream report an error
}

int CookieSeek(void* cookie, off64_t* position, int whence) {
  int p = rtsys_lseek(Descriptor(cookie), static_cast<int>(*position), whence);
  if (p < 0) return -1;
  *position = p;
  return 0;
}

int CookieClose(void* cookie) { return rtsys_close(Descriptor(cookie)); }

// C open flags for an fopen mode, or -1 for a mode that is not one.
int FlagsOfMode(const char* mode) {
  if (mode == nullptr) return -1;
  // Only the first letter and a '+' anywhere count: "w" gives 0x601 and "rb+" gives 2.
  bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': return plus ? 2 : 0;
    case 'w': return (plus ? 2 : 1) | kRtsysCreate | kRtsysTruncate;
    case 'a': return (plus ? 2 : 1) | kRtsysCreate | kRtsysAppend;
    default: return -1;
  }
}

}  // namespace

std::FILE* rtsys_fopen(const char* path, const char* mode) {
  int flags = FlagsOfMode(mode);
  if (flags < 0) {
    rtsys_errno = 22;
    return nullptr;
  }
  int d = rtsys_open(path, flags, 0);
  if (d < 0) return nullptr;
  cookie_io_functions_t io{&CookieRead, &CookieWrite, &CookieSeek, &CookieClose};
  std::FILE* file = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(d)), mode, io);
  // Without a stream nobody would close d later; otherwise fclose does it through CookieClose.
  if (file == nullptr) rtsys_close(d);
  return file;
}
