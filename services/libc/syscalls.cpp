/*
 * Routes each call by descriptor: 0 to 2 go to the console, higher ones to the file system client
 * after subtracting 3. A failure returns -1 with rtsys_errno set, by Fail from the client's last
 * error or by BadDescriptor directly. The name table links open, close and fstat, since fstat
 * works by looking up the path again.
 */
#include "services/libc/syscalls.h"

#include <cstring>

#include "runtime/startup/console_line.h"
#include "runtime/startup/rtsys_console.h"
#include "services/ofs/ofs.h"

namespace {

constexpr int kFirstFile = 3;
constexpr int kNameSlots = 32;
constexpr size_t kNameLength = 128;

// Names of the open files by file-system descriptor, for fstat.
char openNames[kNameSlots][kNameLength];

bool IsConsole(int d) { return d >= 0 && d < kFirstFile; }

int Fail() {
  ofssup_seterr();
  return -1;
}

int BadDescriptor() {
  rtsys_errno = kRtsysEBADF;
  return -1;
}

}  // namespace

int rtsys_open(const char* path, int flags, int mode) {
  int f = OFS::open(path, OfsModeOfOpenFlags(flags), mode);
  if (f < 0) return Fail();
  // A file with client descriptor 32 or above still opens but gets no name, so rtsys_fstat rejects
  // it.
  if (f < kNameSlots) {
    std::strncpy(openNames[f], path, kNameLength - 1);
    openNames[f][kNameLength - 1] = 0;
  }
  return f + kFirstFile;
}

int rtsys_close(int d) {
  if (IsConsole(d)) return 0;
  if (d < 0) return BadDescriptor();
  int f = d - kFirstFile;
  // An empty name marks the slot as free. It is cleared before the close, so fstat refuses the
  // descriptor even if the close fails.
  if (f < kNameSlots) openNames[f][0] = 0;
  return OFS::close(f) < 0 ? Fail() : 0;
}

int rtsys_read(int d, void* buffer, int count) {
  if (IsConsole(d)) {
    (void)count;  // one character per call, whatever was asked
    return TheConsoleLine().ReadChar(static_cast<char*>(buffer));
  }
  if (d < 0) return BadDescriptor();
  int n = OFS::read(d - kFirstFile, buffer, count);
  return n < 0 ? Fail() : n;
}

int rtsys_write(int d, const void* buffer, int count) {
  if (IsConsole(d)) return rtsysWrite(0, buffer, static_cast<size_t>(count));
  if (d < 0) return BadDescriptor();
  int n = OFS::write(d - kFirstFile, buffer, count);
  return n < 0 ? Fail() : n;
}

int rtsys_lseek(int d, int offset, int whence) {
  if (IsConsole(d)) return 0;
  if (d < 0) return BadDescriptor();
  int position = OFS::lseek(d - kFirstFile, offset, whence);
  return position < 0 ? Fail() : position;
}

int rtsys_isatty(int d) { return IsConsole(d) ? 1 : 0; }

int rtsys_fstat(int d, RtsysStat* st) {
  if (IsConsole(d)) {
    // st_size and st_blocks are not written for the console.
    st->st_dev = 0;
    st->st_mode = kRtsysModeCharacterDevice;
    st->st_blksize = 1024;
    return 0;
  }
  int f = d - kFirstFile;
  if (f < 0 || f >= kNameSlots || openNames[f][0] == 0) return BadDescriptor();
  return rtsys_stat(openNames[f], st);
}

int rtsys_stat(const char* path, RtsysStat* st) {
  // The struct keyword is needed because OFS::stat also names a function.
  struct OFS::stat record {};
  if (OFS::stat(path, &record) != 0) return Fail();
  // A null st turns the call into a plain test that the path exists.
  if (st == nullptr) return 0;
  st->st_dev = 0;
  st->st_mode = record.isDir ? kRtsysModeDirectory : kRtsysModeFile;
  st->st_size = record.size;
  st->st_blksize = 8192;
  // Rounds up to 512-byte blocks: 513 bytes give 2, 0 bytes give 0.
  st->st_blocks = (record.size + 511) / 512;
  return 0;
}
