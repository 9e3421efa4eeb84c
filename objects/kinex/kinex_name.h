// The names of postures and motions as every Kinex record and the motion model keep them: text of
// at most 32 characters in a 33-byte field, compared exactly.
#pragma once

#include <cstddef>
#include <cstring>

inline constexpr size_t kKinexNameSize = 33;  // 32 characters and the terminating NUL
inline constexpr size_t kKinexNameLength = 32;

// The characters a name field keeps of a text: at most 32, up to the first NUL. Reads no further,
// so a field of a sender's record need not be terminated.
inline size_t KinexNameLength(const char* text) {
  size_t n = 0;
  while (n < kKinexNameLength && text[n] != '\0') ++n;
  return n;
}

// Copies a name into a field: cut to 32 characters, the rest of the field zeroed, so the field is
// always terminated whatever the source holds. The source may be the field itself.
inline void CopyKinexName(char (&to)[kKinexNameSize], const char* from) {
  const size_t n = KinexNameLength(from);
  std::memmove(to, from, n);
  std::memset(to + n, 0, kKinexNameSize - n);
}
