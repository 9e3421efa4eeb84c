// Names of postures and motions: NUL-terminated text of at most 32 characters in 33-byte fields.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

inline constexpr size_t kNameSize = 33;
inline constexpr size_t kNameLength = 32;

using ModelName = char[kNameSize];

// The characters a name field keeps of the text: at most 32, up to the first NUL.
inline size_t BoundedNameLength(const char* text) {
  size_t n = 0;
  while (n < kNameLength && text[n] != '\0') ++n;
  return n;
}

// Copies a name into a field: cut to 32 characters, the rest of the field zeroed.
inline void CopyModelName(ModelName& to, const char* from) {
  size_t n = BoundedNameLength(from);
  std::memmove(to, from, n);
  std::memset(to + n, 0, kNameSize - n);
}

// The key under which a table files a name: the same cut to 32 characters.
inline std::string ModelNameKey(const char* text) {
  return std::string(text, BoundedNameLength(text));
}
