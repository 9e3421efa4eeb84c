// The C-library system-call layer of an object program: console on descriptors 0-2, files of the
// storage medium ("/FC/...") through the file system client on descriptors 3 and up (descriptor d
// is the file system client's d - 3).
//
// The calls carry runtime names (rtsys_open, ...): a Linux process must keep the C library's own
// open/read/write, which the loader and the C++ library use. Errors are reported as -1 with
// rtsys_errno set from the file system's error number (ofssup_seterr); the errno values are those
// of the robot's C library, not Linux's.
#pragma once

#include <cstddef>
#include <cstdint>

// Open flags of the robot's C library.
inline constexpr int kRtsysAccessMask = 0x3;
inline constexpr int kRtsysAppend = 0x8;
inline constexpr int kRtsysCreate = 0x200;
inline constexpr int kRtsysTruncate = 0x400;
inline constexpr int kRtsysExclusive = 0x800;

// errno values of the robot's C library used by this layer.
inline constexpr int kRtsysEBADF = 9;
inline constexpr int kRtsysEIO = 5;

// The stat record; only these fields exist and only the ones a call names are written.
struct RtsysStat {
  uint32_t st_dev;
  uint32_t st_mode;
  uint32_t st_size;
  uint32_t st_blksize;
  uint32_t st_blocks;
};

inline constexpr uint32_t kRtsysModeCharacterDevice = 8192;
inline constexpr uint32_t kRtsysModeDirectory = 16895;  // directory, all permission bits
inline constexpr uint32_t kRtsysModeFile = 33279;       // regular file, all permission bits

extern "C" {
extern int rtsys_errno;

int rtsys_open(const char* path, int flags, int mode);
int rtsys_close(int descriptor);
int rtsys_read(int descriptor, void* buffer, int count);
int rtsys_write(int descriptor, const void* buffer, int count);
int rtsys_lseek(int descriptor, int offset, int whence);
int rtsys_isatty(int descriptor);
int rtsys_fstat(int descriptor, RtsysStat* st);
int rtsys_stat(const char* path, RtsysStat* st);

// rtsys_errno := the errno of OFS::LastErrNo().
void ofssup_seterr();
}

// The file system's mode for C open flags: the access bits pass, append stays 0x8, create becomes
// 0x100, truncate 0x200, exclusive 0x400; every other bit is dropped.
int32_t OfsModeOfOpenFlags(int flags);
// errno of a file system error number.
int ErrnoOfOfsError(int32_t error);
