// One line of the base-posture file: the names of one stance of the body in the four networks
// (whole body, head, legs, tail), separated by white space. Words after the fourth are ignored.
#pragma once

namespace kinex {

inline constexpr int kBasePosColumns = 4;
inline constexpr int kBasePosNameSize = 33;  // at most 32 characters and the terminating NUL

enum class BaseRowScan {
  kComplete,     // four names stored
  kMissingName,  // fewer than four names; the names found are stored, the others left empty
  kNameTooLong,  // a name does not fit its field; the row is left empty
};

// Scans one line into row. The row is emptied first, so a refused or short row never keeps names
// of an earlier scan.
BaseRowScan ScanBasePosRow(const char* line, char (&row)[kBasePosColumns][kBasePosNameSize]);

}  // namespace kinex
