// Names of postures and motions: NUL-terminated text of at most 32 characters in 33-byte fields,
// the same fields as the Kinex records' (objects/kinex/kinex_name.h, CopyKinexName).
#pragma once

#include <string>

#include "objects/kinex/kinex_name.h"

using ModelName = char[kKinexNameSize];

// The key under which a table files a name: the text cut to 32 characters.
inline std::string ModelNameKey(const char* text) {
  return std::string(text, KinexNameLength(text));
}
