/*
 * Translates between the file system client's numbering and that of the robot's C library: error
 * numbers on the way back, open flags on the way in.
 */
#include "services/libc/syscalls.h"
#include "services/ofs/ofs.h"

int rtsys_errno = 0;

int ErrnoOfOfsError(int32_t error) {
  switch (error) {
    case 0: return 0;
    case 1: return 13;  // ACCESS -> EACCES
    case 3:
    case 9:
    case 10:
    case 15: return 22;          // BADCHAR, INVAL, ... -> EINVAL
    case 4: return kRtsysEBADF;  // BADF
    case 6: return 17;           // EXIST
    case 12: return 21;          // ISDIR
    case 14: return 24;          // MFILE
    case 16: return 2;           // NOENT
    case 17: return 135;         // NOMEDIA -> ENOMEDIUM
    case 18: return 28;          // NOSPC
    case 19: return 20;          // NOTDIR
    case 21: return 134;         // NOTSUPPORTEDAPI -> ENOTSUP
    case 26: return 30;          // ROFS
    case 28: return 116;         // TIMEOUT -> ETIMEDOUT
    // Numbers without a case of their own end up here as 5, so an unlisted error never reads as
    // success.
    default: return kRtsysEIO;
  }
}

// Call it right after the failing OFS call, before another one can replace the last error.
void ofssup_seterr() { rtsys_errno = ErrnoOfOfsError(OFS::LastErrNo()); }

// Write-only, create and truncate, 0x601, becomes 0x1 | 0x100 | 0x200 = 0x301.
int32_t OfsModeOfOpenFlags(int flags) {
  int32_t mode = flags & kRtsysAccessMask;
  if (flags & kRtsysAppend) mode |= 0x8;
  if (flags & kRtsysCreate) mode |= 0x100;
  if (flags & kRtsysTruncate) mode |= 0x200;
  if (flags & kRtsysExclusive) mode |= 0x400;
  return mode;
}
