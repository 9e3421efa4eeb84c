// The longest run zelko plays: 24 hours of virtual time, from the command line or the boot file.
// A longer one is a typo far more often than a wish, and its trace alone would fill a disk.
#pragma once

#include <cstdint>
#include <string>

namespace host::kernel {

inline constexpr uint64_t kMaxRunLengthMs = uint64_t{24} * 60 * 60 * 1000;

// Empty when `ms` is a run length zelko plays, else why not.
inline std::string RunLengthMistake(uint64_t ms) {
  if (ms <= kMaxRunLengthMs) return "";
  return "more than the longest run, " + std::to_string(kMaxRunLengthMs) +
         " ms (24 h of virtual time)";
}

}  // namespace host::kernel
